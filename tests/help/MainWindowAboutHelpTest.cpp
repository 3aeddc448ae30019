#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "CAboutDlg.h"
#include "CHelpViewer.h"
#include "CSystemMenu.h"
#include "CVelmoraDlg.h"
#include "MessageBox.h"

namespace fs = std::filesystem;

namespace {

// Closes every About box that appears, counting them, while it lives.
class CAboutBoxCloser {
public:
    CAboutBoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* about = dynamic_cast<CAboutDlg*>(widget);
                if (about != nullptr && about->isVisible()) {
                    ++m_nOpened;
                    QTest::mouseClick(about->GetDlgItem(IDOK), Qt::LeftButton);
                }
            }
        });
        m_timer.start(5);
    }

    int m_nOpened = 0;

private:
    QTimer m_timer;
};

class MainWindowAboutHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-main-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        const char* config = std::getenv("XDG_CONFIG_HOME");
        m_savedConfig = config ? config : "";
        m_hadConfig = config != nullptr;
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        m_savedDir = fs::current_path();
        fs::create_directory(m_root / "work");
        fs::current_path(m_root / "work");
        SetMessageBoxPresenter([this](const std::string& text, UINT) { m_messages.push_back(text); });
    }

    void TearDown() override
    {
        m_dlg.reset();
        SetMessageBoxPresenter(nullptr);
        fs::current_path(m_savedDir);
        if (m_hadConfig)
            setenv("XDG_CONFIG_HOME", m_savedConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_root);
        EXPECT_TRUE(m_messages.empty());
    }

    // The working directory at this moment is where the window looks for help.
    CVelmoraDlg& Window()
    {
        m_dlg = std::make_unique<CVelmoraDlg>();
        m_dlg->Create();
        m_dlg->show();
        return *m_dlg;
    }

    fs::path m_root;
    fs::path m_savedDir;
    std::string m_savedConfig;
    bool m_hadConfig = false;
    std::vector<std::string> m_messages;
    std::unique_ptr<CVelmoraDlg> m_dlg;
};

TEST_F(MainWindowAboutHelpTest, ContextMenuEndsWithTheAboutEntryWhoseKeyOpensTheBox)
{
    CVelmoraDlg& dlg = Window();
    auto* menu = dlg.findChild<CSystemMenu*>();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.last()->text(), QString("バージョン情報 Velmora(&A)..."));
    EXPECT_EQ(actions.last()->data().toUInt(), 16u);

    CAboutBoxCloser closer;
    emit dlg.customContextMenuRequested(QPoint(10, 10));
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_A);
    EXPECT_EQ(closer.m_nOpened, 1);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(MainWindowAboutHelpTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox)
{
    CVelmoraDlg& dlg = Window();
    const std::vector<UINT> about = {16, 17, 24, 31};
    const std::vector<UINT> others = {0, 15, 32, 48, 0xF010, 0xF020, 0xF120};
    for (UINT nID : about) {
        CAboutBoxCloser closer;
        dlg.OnSysCommand(nID, 0);
        EXPECT_EQ(closer.m_nOpened, 1) << nID;
    }
    for (UINT nID : others) {
        CAboutBoxCloser closer;
        dlg.OnSysCommand(nID, 0);
        QApplication::processEvents();
        EXPECT_EQ(closer.m_nOpened, 0) << nID;
        EXPECT_TRUE(dlg.isVisible()) << nID;
    }
    dlg.OnSysCommand(SC_CLOSE, 0);
    EXPECT_FALSE(dlg.isVisible()) << "Close keeps its usual effect";
}

TEST_F(MainWindowAboutHelpTest, HelpOpensTheFileOfTheStartUpDirectory)
{
    fs::copy_file(VELMORA_HELP_FILE, m_root / "work/Velmora.chm");
    CVelmoraDlg& dlg = Window();
    // Moving away afterwards changes nothing: the directory of the start-up counts.
    fs::current_path(m_root);
    QTest::mouseClick(dlg.GetDlgItem(IDC_HELP_BUTTON), Qt::LeftButton);
    auto* viewer = dlg.findChild<CHelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->FilePath(), (m_root / "work/Velmora.chm").string());
    EXPECT_EQ(viewer->source(), QUrl("index.htm"));
}

TEST_F(MainWindowAboutHelpTest, HelpWithoutAFileSaysSo)
{
    CVelmoraDlg& dlg = Window();
    QTest::mouseClick(dlg.GetDlgItem(IDC_HELP_BUTTON), Qt::LeftButton);
    EXPECT_EQ(dlg.findChild<CHelpViewer*>(), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages.front(),
              "ヘルプファイル (Velmora.chm) が見つかりません。ヴェルモラをインストールし直してください。");
    m_messages.clear();
    EXPECT_TRUE(dlg.isVisible());
}

// A help file in the start-up directory whose LZX window size is 0 made
// libchm divide by zero inside the program.
TEST_F(MainWindowAboutHelpTest, HelpWithADamagedFileSaysSoAndTheWindowGoesOn)
{
    std::ifstream in(VELMORA_HELP_FILE, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string lzxc = "LZXC";
    const auto it = std::search(bytes.begin(), bytes.end(), lzxc.begin(), lzxc.end());
    ASSERT_NE(it, bytes.end());
    *(it + 12) = '\0';
    std::ofstream(m_root / "work/Velmora.chm", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    CVelmoraDlg& dlg = Window();
    for (int nPress = 1; nPress <= 2; ++nPress) {
        QTest::mouseClick(dlg.GetDlgItem(IDC_HELP_BUTTON), Qt::LeftButton);
        EXPECT_EQ(m_messages.size(), static_cast<size_t>(nPress));
    }
    EXPECT_EQ(m_messages.back(), "ヘルプファイルを開けませんでした。ファイルが壊れている可能性があります。");
    m_messages.clear();
    EXPECT_EQ(dlg.findChild<CHelpViewer*>(), nullptr);
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
