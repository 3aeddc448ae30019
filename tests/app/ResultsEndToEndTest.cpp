// The real program on the test display and sound server: an automatic sweep
// stopped by a second press lands in the session file at the level of its last
// burst, beside the level the slider shows, and the PDF report carries it as text.
#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "CDialog.h"
#include "CMonitorCapture.h"
#include "CProgram.h"
#include "CResultsDlg.h"
#include "CResultsKeeper.h"
#include "ResultRecord.h"
#include "Resources.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRight1000Hz = 13;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Mean absolute grey difference of two images of one size.
double Difference(const QImage& a, const QImage& b)
{
    double dSum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            dSum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return dSum / (a.width() * a.height());
}

// The position whose drawing matches the photographed slider best.
int PositionShown(QSlider* probe, const QImage& shot)
{
    probe->setRange(0, 100);
    int nBest = -1;
    double dBest = 1e9;
    for (int nPos = 0; nPos <= 100; ++nPos) {
        probe->setValue(nPos);
        const double d = Difference(probe->grab().toImage().convertToFormat(QImage::Format_RGB32), shot);
        if (d < dBest) {
            dBest = d;
            nBest = nPos;
        }
    }
    std::printf("slider shows position %d (difference %.2f)\n", nBest, dBest);
    return nBest;
}

std::string Click(const std::string& window, QPoint point)
{
    return "xdotool mousemove --window " + window + " " + std::to_string(point.x()) + " " +
           std::to_string(point.y()) + " click 1";
}

// The row of a channel in the session file, waiting for the file to be written.
std::string SessionRow(const std::filesystem::path& folder, const std::string& prefix)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() != ".csv")
                continue;
            const std::string text = ReadText(entry.path());
            const std::size_t at = text.find("\n" + prefix);
            if (at != std::string::npos)
                return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return {};
}

// The PDF button's centre in a results window of the given size, from a probe
// of the same window laid out off screen, holding one result as the program's does.
QPoint PdfButtonCentre(QSize size)
{
    CResultsKeeper keeper(44100, 200, {});
    keeper.m_session.Record({EAR_RIGHT, 1000, -57.6, EMethod::AutoUp, EFlag::Ok, 0});
    CResultsDlg probe(&keeper, [] { return 200; });
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.show();
    // After the show, which restores the place this test process last saved.
    probe.resize(size);
    probe.layout()->activate();
    for (QPushButton* button : probe.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("PDF…"))
            return button->mapTo(&probe, button->rect().center());
    }
    return {};
}

QSize WindowSize(const std::string& window)
{
    int nWidth = 0;
    int nHeight = 0;
    const std::string shell = RunCommand("xdotool getwindowgeometry --shell " + window);
    std::sscanf(shell.substr(shell.find("WIDTH=")).c_str(), "WIDTH=%d\nHEIGHT=%d", &nWidth, &nHeight);
    return {nWidth, nHeight};
}

std::string PdfText(const std::filesystem::path& pdf)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (std::filesystem::exists(pdf)) {
            const std::string text = RunCommand("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
            if (!text.empty())
                return text;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    return {};
}

} // namespace

TEST(ResultsEndToEndTest, StoppedSweepIsSavedAtTheLevelPlayedAndReportedInThePdf)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    char pattern[] = "/tmp/velmora-results-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path artifacts = VELMORA_ARTIFACT_DIR;
    const char* rate = std::getenv("VELMORA_TEST_SINK_RATE");
    // 200 ms intervals: one step of the sweep every 0.6 s.
    WriteSettings(root / "config", rate != nullptr ? std::atoi(rate) : 44100, 200);

    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const QRect autoRect = probe.GetDlgItem(CHANNEL_CONTROL_IDS[kRight1000Hz].nAutoButton)->geometry();
    auto* slider = qobject_cast<QSlider*>(probe.GetDlgItem(CHANNEL_CONTROL_IDS[kRight1000Hz].nSlider));
    const QRect resultsRect = probe.GetDlgItem(IDC_RESULTS)->geometry();

    CProgram program({{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow("ヴェルモラ");
    ASSERT_FALSE(window.empty());
    RunCommand(Click(window, autoRect.center()));
    std::this_thread::sleep_for(milliseconds(3300));
    RunCommand(Click(window, autoRect.center()));

    const std::filesystem::path shotPath = artifacts / "velmora_results_sweep.png";
    std::this_thread::sleep_for(milliseconds(300));
    RunCommand("import -window " + window + " " + shotPath.string());
    const QImage shot = QImage(QString::fromStdString(shotPath.string()))
                            .copy(slider->geometry())
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), slider->size());
    const int nPos = PositionShown(slider, shot);
    EXPECT_GE(nPos, 3) << "about five steps in 3.3 s";
    EXPECT_LE(nPos, 8);
    // The level of the latest burst: the slider's, or one step below when the
    // stop came after the level update that followed it.
    const std::string row = SessionRow(root / "data" / "vlm" / "results", "right,1000,");
    double dLevel = 0.0;
    double dLevelDb = 0.0;
    ASSERT_EQ(std::sscanf(row.c_str(), "right,1000,%lf,%lf,", &dLevel, &dLevelDb), 2) << row;
    const double dSlider = LevelDbfsOfPosition(nPos);
    EXPECT_TRUE(std::fabs(dLevel - dSlider) < 0.05 || std::fabs(dLevel - (dSlider - 0.6)) < 0.05)
        << row << " against the slider's " << dSlider;
    EXPECT_NE(row.find(",auto_up,ok,"), std::string::npos) << row;
    char sliderField[16];
    std::snprintf(sliderField, sizeof(sliderField), ",%.1f,", dSlider);
    // slider_dbfs follows recorded_at; level_db_hl, empty without a profile, comes last.
    EXPECT_EQ(row.substr(row.rfind(',', row.size() - 2)), sliderField) << "the slider's level at the stop: " << row;

    RunCommand(Click(window, resultsRect.center()));
    const std::string results = FindWindow("測定結果");
    ASSERT_FALSE(results.empty());
    const QPoint pdfButton = PdfButtonCentre(WindowSize(results));
    ASSERT_FALSE(pdfButton.isNull());
    RunCommand("import -window " + results + " " + (artifacts / "velmora_results_window.png").string());
    RunCommand(Click(results, pdfButton));
    const std::string saveDialog = FindWindow("PDF に保存");
    ASSERT_FALSE(saveDialog.empty());
    const std::filesystem::path pdf = root / "report.pdf";
    RunCommand("xdotool windowfocus --sync " + saveDialog + " key ctrl+a type --delay 10 '" + pdf.string() + "'");
    RunCommand("xdotool key --window " + saveDialog + " Return");
    const std::string text = PdfText(pdf);
    char levelDb[16];
    std::snprintf(levelDb, sizeof(levelDb), "%.1f", dLevelDb);
    // Text, not a picture of text, and the kanji shown, not their radical twins.
    EXPECT_NE(text.find("聴力測定の結果"), std::string::npos) << text;
    EXPECT_NE(text.find(levelDb), std::string::npos) << "the PDF's table holds " << levelDb << ":\n" << text;

    RunCommand("xdotool windowfocus --sync " + window + " key Escape");
    EXPECT_TRUE(program.EndsWithin(milliseconds(3000)));
    std::filesystem::remove_all(root);
}
