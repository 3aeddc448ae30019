// The keeper of the current session and the results window, on the main window
// with the in-memory sound card.
#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CResultsDlg.h"
#include "CResultTable.h"
#include "CResultsKeeper.h"
#include "VelmoraDlgFixture.h"

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two whole bursts at the slider's level.
PresentationEnd ManualEnd(int nEar, int nBand, int nPos)
{
    const PlayedBurst burst{std::pow(10.0, LevelDbfsOfPosition(nPos) / 20.0), true};
    return {nEar, nBand, BAND_FREQUENCIES[nBand], false, 1, nPos, EEnding::Stopped, 2.0, {burst, burst}};
}

class ResultsKeeperTest : public VelmoraDlgFixture {
protected:
    std::filesystem::path ResultsFolder() const { return m_root / "data" / "vlm" / "results"; }
};

} // namespace

TEST_F(ResultsKeeperTest, RecordsAtOnceWritesFromTheEventLoopAndFlushesWhenItGoes)
{
    auto keeper = std::make_unique<CResultsKeeper>(48000, 400, ResultsFolder());
    const std::filesystem::path file = keeper->m_store.PathOf(keeper->m_session.m_info);
    int nChanges = 0;
    keeper->m_onChanged = [&] { ++nChanges; };
    keeper->OnPresentationEnd(ManualEnd(0, 3, 50), 400);
    EXPECT_EQ(nChanges, 1);
    ASSERT_NE(keeper->m_session.Find(EAR_LEFT, 1000), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the stop sequence does not wait for the disk";
    QCoreApplication::processEvents();
    EXPECT_NE(ReadText(file).find("\nleft,1000,-30.0,30.0,manual,ok,"), std::string::npos);
    EXPECT_NE(ReadText(file).find("# sample_rate_hz: 48000\n# interval_ms: 400\n# sound_output: "),
              std::string::npos);

    keeper->OnPresentationEnd(ManualEnd(1, 9, 100), 400);
    keeper->OnPresentationEnd({1, 0, 125, false, 1, 10, EEnding::Stopped, 0.6, {{0.01, true}}}, 400); // too short
    EXPECT_EQ(nChanges, 2);
    const auto folderBefore = std::distance(std::filesystem::directory_iterator(ResultsFolder()), {});
    keeper->DeleteResult(EAR_LEFT, 1000);
    keeper.reset(); // the window closes before the event loop runs again
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("\nright,16000,0.0,60.0,manual,ok,"), std::string::npos);
    EXPECT_EQ(text.find("left,1000"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ResultsFolder()), {}), folderBefore)
        << "no temporary file left";
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ResultsKeeperTest, AFolderThatCannotBeWrittenIsReportedOncePerSession)
{
    std::ofstream(m_root / "data") << "a file where the folder should go\n";
    CResultsKeeper keeper(44100, 500, ResultsFolder());
    keeper.OnPresentationEnd(ManualEnd(0, 3, 50), 500);
    QCoreApplication::processEvents();
    keeper.OnPresentationEnd(ManualEnd(0, 4, 50), 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("保存できません"), std::string::npos);
    EXPECT_NE(m_messages[0].find(ResultsFolder().string()), std::string::npos);
    EXPECT_EQ(keeper.m_session.m_results.size(), 2u) << "the results stay in the window";

    keeper.NewSession(500);
    EXPECT_TRUE(keeper.m_session.m_results.empty());
    keeper.OnPresentationEnd(ManualEnd(1, 3, 50), 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_messages.size(), 2u) << "a new session says it once more";
}

TEST_F(ResultsKeeperTest, TheOpenWindowFollowsTheTestAndTheFileHoldsTheLastResultAfterClosing)
{
    // 44100 Hz, 200 ms, upwards: every burst outlasts its attack.
    WriteSettings({0x44, 0xAC, 0, 0, 200, 0, 0, 0, 1, 0, 0, 0});
    CVelmoraDlg& dlg = OpenWindow();
    m_card.StartRealTime();
    // A presentation records once it has played at least 1 s.
    QTest::mouseClick(ManualButton(0, 3), Qt::LeftButton);
    for (int i = 0; i < 6; ++i)
        TickOnTime();
    QTest::mouseClick(ManualButton(0, 3), Qt::LeftButton);

    QTest::mouseClick(dlg.GetDlgItem(IDC_RESULTS), Qt::LeftButton);
    ASSERT_NE(dlg.m_pResultsDlg, nullptr);
    EXPECT_TRUE(dlg.m_pResultsDlg->isVisible());
    EXPECT_FALSE(dlg.m_pResultsDlg->isModal()) << "the test goes on while it is open";
    QTableWidget* table = dlg.m_pResultsDlg->m_pTable;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), QString("左"));
    EXPECT_EQ(table->item(1, 3)->text(), QString("0.0")) << "left 1000 Hz at slider position 0";
    EXPECT_EQ(table->item(1, 3)->toolTip(), QString("測定: 手動"));

    // An upward sweep on the right 250 Hz channel, seen in the window as it ends.
    QTest::mouseClick(AutoButton(1, 1), Qt::LeftButton);
    for (int i = 0; i < 12; ++i)
        TickOnTime();
    const int nPos = Slider(1, 1)->value();
    EXPECT_EQ(nPos, 5);
    // The window closes with the sweep still running: closing is a stop too.
    dlg.done(IDOK);
    m_pDlg.reset();
    m_card.StopRealTime();
    const std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(ResultsFolder()), {});
    ASSERT_EQ(files.size(), 1u);
    const std::string text = ReadText(files[0]);
    EXPECT_NE(text.find("\nleft,1000,-60.0,0.0,manual,ok,"), std::string::npos) << text;
    // The last burst that played was one step below where the slider stands now.
    EXPECT_NE(text.find("\nright,250,-57.6,2.4,auto_up,ok,"), std::string::npos) << text;
    EXPECT_NE(text.find(",-57.0\n"), std::string::npos) << "the slider's level at the stop\n" << text;
}

TEST(ResultTableTest, ATonePlayedBelowTheSliderIsMarkedAndEachCellSaysHowItWasTaken)
{
    CResultSession session({0, 44100, 100, "out"});
    session.Record({EAR_LEFT, 125, -49.3, EMethod::Manual, EFlag::Ok, 0, 0.0});
    session.Record({EAR_LEFT, 250, -30.0, EMethod::AutoUp, EFlag::Ok, 0, -30.0});
    session.Record({EAR_RIGHT, 500, -20.4, EMethod::AutoDown, EFlag::Ok, 0, -21.0});
    session.Record({EAR_RIGHT, 16000, 0.0, EMethod::AutoUp, EFlag::AboveRange, 0, 0.6});
    const CResultTable table(session, nullptr);
    const QStringList& left = table.m_rows[2];
    const QStringList& leftTips = table.m_tips[2];
    EXPECT_EQ(left[1], QString("10.7*"));
    EXPECT_TRUE(leftTips[1].contains("10.7 dB")) << leftTips[1].toStdString();
    EXPECT_TRUE(leftTips[1].contains("60.0 dB")) << leftTips[1].toStdString();
    EXPECT_TRUE(leftTips[1].startsWith("測定: 手動"));
    EXPECT_EQ(left[2], QString("30.0"));
    EXPECT_EQ(leftTips[2], QString("測定: 自動↑"));
    const QStringList& right = table.m_rows[1];
    EXPECT_EQ(right[3], QString("39.6")) << "above the slider: the last burst heard on the way down";
    EXPECT_EQ(table.m_tips[1][3], QString("測定: 自動↓"));
    EXPECT_EQ(right[10], QString(">60.0")) << "an out-of-range end has no mark";
    EXPECT_TRUE(table.m_tips[1][4].isEmpty()) << "no result, nothing to say";
}
