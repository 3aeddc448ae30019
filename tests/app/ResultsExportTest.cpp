// The results window's exports: PDF, PNG and CSV written off the window thread,
// of the session as it was when the button was pressed, and a message when the
// file cannot be written.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CResultsDlg.h"
#include "CResultsKeeper.h"
#include "MessageBox.h"

namespace {

const SoundOutputState kOutput{"Velmora Test Sink", 40, false};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

class ResultsExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-export-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        SetMessageBoxPresenter([this](const std::string& text, UINT) { m_messages.push_back(text); });
    }
    void TearDown() override
    {
        SetMessageBoxPresenter(nullptr);
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
    std::vector<std::string> m_messages;
};

} // namespace

TEST_F(ResultsExportTest, EachExportWritesTheSessionAsPressedOrSaysItCouldNot)
{
    CResultsKeeper keeper(44100, 500, m_root / "results", [] { return kOutput; });
    CResultsDlg dlg(&keeper, [] { return 500; });
    keeper.RestoreResult({EAR_RIGHT, 1000, -42.6, EMethod::Manual, EFlag::Ok, 1781000000, -42.0});
    const struct {
        const char* suffix;
        void (CResultsDlg::*press)();
        std::string start;
    } exports[] = {
        {"pdf", &CResultsDlg::OnBnClickedPdf, "%PDF"},
        {"png", &CResultsDlg::OnBnClickedPng, "\x89PNG"},
        {"csv", &CResultsDlg::OnBnClickedCsv, "# Velmora"},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.suffix);
        const std::filesystem::path file = m_root / (std::string("report.") + e.suffix);
        dlg.m_askSavePath = [&](const QString&, const QString& suffix) {
            EXPECT_EQ(suffix.toStdString(), e.suffix);
            return QString::fromStdString(file.string());
        };
        (dlg.*e.press)();
        ASSERT_TRUE(WaitFor([&] { return ReadText(file).rfind(e.start, 0) == 0; })) << ReadText(file).substr(0, 20);
    }
    // A result recorded right after the press is not in the file being written.
    const QString csv = QString::fromStdString((m_root / "a.csv").string());
    dlg.m_askSavePath = [&](const QString&, const QString&) { return csv; };
    dlg.OnBnClickedCsv();
    keeper.RestoreResult({EAR_LEFT, 4000, -30.0, EMethod::Manual, EFlag::Ok, 1781000001, -30.0});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_root / "a.csv"); }));
    EXPECT_NE(ReadText(m_root / "a.csv").find("\nright,1000,-42.6,"), std::string::npos);
    EXPECT_EQ(ReadText(m_root / "a.csv").find("\nleft,4000,"), std::string::npos);
    EXPECT_TRUE(m_messages.empty());

    for (const auto& e : exports) {
        SCOPED_TRACE(e.suffix);
        const std::string missing = (m_root / "no-such-folder" / "report.").string() + e.suffix;
        dlg.m_askSavePath = [&](const QString&, const QString&) { return QString::fromStdString(missing); };
        m_messages.clear();
        (dlg.*e.press)();
        ASSERT_TRUE(WaitFor([&] { return !m_messages.empty(); }));
        EXPECT_EQ(m_messages, std::vector<std::string>{"ファイルを保存できませんでした。\n" + missing});
    }
    dlg.m_askSavePath = [](const QString&, const QString&) { return QString(); };
    dlg.OnBnClickedPdf();
    EXPECT_FALSE(std::filesystem::exists(m_root / "velmora.pdf")) << "a cancelled choice writes nothing";
}
