// The choice among several calibration profiles matching the output and its
// volume: the finder delivers and keeps the person's pick, and the results window
// offers it only when there is a choice and moves the session to the pick.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CCalibrationDlg.h"
#include "CProfileFinder.h"
#include "CProfilePicker.h"
#include "CProfilePicks.h"
#include "CProfileStore.h"
#include "CResultsDlg.h"
#include "CResultsKeeper.h"

namespace {

const SoundOutputState kOutput{"Velmora Test Sink", 40, false};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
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

class ProfilePickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-pick-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_output = kOutput;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path ProfileFolder() const { return m_root / "profiles"; }
    std::filesystem::path PicksFile() const { return m_root / "config" / "vlm" / "profile_picks.json"; }

    // 1000 Hz only, its offset telling the profiles apart in the hearing levels.
    CalibrationProfile SaveProfile(const char* name, int nVolume, const char* createdAt, double dOffset,
                                   const char* output = kOutput.sName.c_str()) const
    {
        CalibrationProfile profile;
        profile.name = name;
        profile.soundOutput = output;
        profile.nVolumePercent = nVolume;
        profile.createdAt = createdAt;
        profile.offsets = {{1000, dOffset}};
        const CProfileStore store(ProfileFolder());
        EXPECT_TRUE(store.Save(profile, store.NewPathFor(profile.name)));
        return profile;
    }

    std::unique_ptr<CProfileFinder> MakeFinder(std::function<void(const FoundProfile&)> onFound = {})
    {
        auto finder = std::make_unique<CProfileFinder>(ProfileFolder(), PicksFile(),
                                                       [this, onFound](const FoundProfile& found) {
                                                           m_found = found;
                                                           ++m_nFound;
                                                           if (onFound)
                                                               onFound(found);
                                                       });
        finder->m_queryOutput = [this] { return m_output; };
        return finder;
    }

    // The delivered choice's profile name, "" for none.
    std::string FindAndWait(CProfileFinder& finder, const ProfileKey& picked = {})
    {
        const int nBefore = m_nFound;
        finder.Find(picked);
        EXPECT_TRUE(WaitFor([&] { return m_nFound > nBefore; }));
        return m_found.choice.profile ? m_found.choice.profile->name : std::string();
    }

    std::filesystem::path m_root;
    SoundOutputState m_output;
    FoundProfile m_found;
    int m_nFound = 0;
};

} // namespace

TEST_F(ProfilePickTest, TheFinderDeliversThePickAndKeepsItForTheNextStart)
{
    const CalibrationProfile a = SaveProfile("A", 40, "2026-12-01T10:00:00+09:00", 70.0);
    SaveProfile("B", 41, "2026-12-05T10:00:00+09:00", 75.0);
    SaveProfile("C", 55, "2026-12-09T10:00:00+09:00", 80.0);
    const CalibrationProfile other = SaveProfile("D", 40, "2026-12-10T10:00:00+09:00", 60.0, "Speakers");
    {
        const auto finder = MakeFinder();
        EXPECT_EQ(FindAndWait(*finder), "B") << "the newest of those matching";
        ASSERT_EQ(m_found.choice.matching.size(), 2u);
        EXPECT_EQ(m_found.choice.matching[1].name, "A");
        EXPECT_FALSE(std::filesystem::exists(PicksFile())) << "no pick yet";

        EXPECT_EQ(FindAndWait(*finder, KeyOf(a)), "A");
        EXPECT_FALSE(m_found.bPickNotSaved);
        EXPECT_EQ(CProfilePicks(PicksFile()).PickFor(kOutput.sName), KeyOf(a));
        EXPECT_EQ(FindAndWait(*finder, KeyOf(other)), "A") << "a pick for another output changes nothing";
        EXPECT_EQ(CProfilePicks(PicksFile()).PickFor(kOutput.sName), KeyOf(a));
    }
    // The next start.
    const auto finder = MakeFinder();
    EXPECT_EQ(FindAndWait(*finder), "A");
    m_output.nVolumePercent = 55;
    EXPECT_EQ(FindAndWait(*finder), "C") << "the pick does not match this volume";
    EXPECT_EQ(m_found.choice.matching.size(), 1u);
    m_output.nVolumePercent = 40;
    EXPECT_EQ(FindAndWait(*finder), "A") << "and is back with the volume";
    std::filesystem::remove(ProfileFolder() / "A.json");
    EXPECT_EQ(FindAndWait(*finder), "B") << "a pick whose file is gone: the newest";
}

TEST_F(ProfilePickTest, APickThatCannotBeKeptIsUsedAndSaysSo)
{
    SaveProfile("A", 40, "2026-12-01T10:00:00+09:00", 70.0);
    const CalibrationProfile b = SaveProfile("B", 40, "2026-11-01T10:00:00+09:00", 75.0);
    // A plain file where the settings folder should be.
    std::filesystem::create_directories(PicksFile().parent_path().parent_path());
    std::ofstream(PicksFile().parent_path()) << "x";
    const auto finder = MakeFinder();
    EXPECT_EQ(FindAndWait(*finder, KeyOf(b)), "B");
    EXPECT_TRUE(m_found.bPickNotSaved);
    EXPECT_EQ(FindAndWait(*finder), "A");
    EXPECT_FALSE(m_found.bPickNotSaved);
}

TEST_F(ProfilePickTest, TheWindowOffersAChoiceOnlyAmongSeveralAndTheSessionFollowsThePick)
{
    const CalibrationProfile a = SaveProfile("A", 40, "2026-12-01T10:00:00+09:00", 70.0);
    CResultsKeeper keeper(44100, 500, m_root / "results", [this] { return m_output; });
    const auto finder = MakeFinder([&keeper](const FoundProfile& found) { keeper.ApplyFound(found); });
    CResultsDlg dlg(&keeper, [] { return 500; });
    dlg.m_pickProfile = [&finder](const ProfileKey& picked) { finder->Find(picked); };
    CProfilePicker* picker = dlg.m_pProfilePicker;
    QComboBox* combo = picker->m_pCombo;

    EXPECT_EQ(FindAndWait(*finder), "A");
    EXPECT_TRUE(picker->isHidden()) << "one matching profile: nothing to choose";
    EXPECT_TRUE(dlg.m_pHearing->text().contains(QStringLiteral("校正: A ("))) << dlg.m_pHearing->text().toStdString();

    SaveProfile("B", 40, "2026-12-05T10:00:00+09:00", 75.0);
    EXPECT_EQ(FindAndWait(*finder), "B");
    ASSERT_FALSE(picker->isHidden());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("B (騒音計、2026/12/05)"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("A (騒音計、2026/12/01)"));

    // A result at −60 dBFS: B makes it 15 dB HL, A 10 dB HL.
    keeper.RestoreResult({EAR_RIGHT, 1000, -60.0, EMethod::Manual, EFlag::Ok, 1781000000, -60.0});
    ASSERT_TRUE(WaitFor([&] { return !keeper.IsBusy() && !keeper.m_file.empty(); }));
    EXPECT_NE(ReadText(keeper.m_file).find("\n# profile: B\n"), std::string::npos);

    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_TRUE(keeper.m_session.m_info.profile);
    EXPECT_EQ(keeper.m_session.m_info.profile->name, "A") << "the session follows the pick at once";
    EXPECT_TRUE(dlg.m_pHearing->text().contains(QStringLiteral("校正: A ("))) << dlg.m_pHearing->text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !keeper.IsBusy() && m_found.choice.profile->name == "A"; }));
    const std::string text = ReadText(keeper.m_file);
    EXPECT_NE(text.find("\n# profile: A\n"), std::string::npos) << text;
    const std::size_t at = text.find("\nright,1000,");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string row = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    EXPECT_EQ(row.substr(row.rfind(',') + 1), "10.0") << row;
    EXPECT_EQ(combo->currentIndex(), 1) << "the finder's answer keeps the pick shown";
    EXPECT_EQ(CProfilePicks(PicksFile()).PickFor(kOutput.sName), KeyOf(a));

    // A session measured at another volume keeps its profile; the pick waits for the next one.
    keeper.NewSession(500);
    keeper.RestoreResult({EAR_RIGHT, 1000, -60.0, EMethod::Manual, EFlag::Ok, 1781000000, -60.0});
    ASSERT_TRUE(WaitFor([&] { return !keeper.IsBusy(); }));
    keeper.m_session.m_info.nVolumePercent = 55;
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(keeper.m_session.m_info.profile->name, "A");
}

// A profile saved in the calibration window for the output and volume the
// session on screen was measured at turns that session's levels into dB HL at
// once, and its file is written again; the window names the frequency playing.
TEST_F(ProfilePickTest, AProfileSavedInTheCalibrationWindowAppliesAtOnceToTheSessionMeasuredThere)
{
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((m_root / "data").string()));
    CResultsKeeper keeper(44100, 500, m_root / "results", [this] { return m_output; });
    keeper.RestoreResult({EAR_RIGHT, 1000, -60.0, EMethod::Manual, EFlag::Ok, 1781000000, -60.0});
    ASSERT_TRUE(WaitFor([&] { return !keeper.IsBusy() && !keeper.m_file.empty(); }));
    ASSERT_FALSE(keeper.m_session.m_info.profile);
    keeper.m_found = FoundProfile{m_output, {}};
    bool bPlaying = false;
    CCalibrationDlg dlg(&keeper, {[&](int, int, double) { return bPlaying = true; }, [&] { bPlaying = false; }}, {});
    dlg.OnPlay(3);
    EXPECT_TRUE(bPlaying);
    EXPECT_EQ(dlg.m_pPlaying->text(), QStringLiteral("再生中の音: 1000 Hz (右耳、−20 dBFS)"));

    // (SPL + 20) − 5.5 at 1000 Hz: 80.0 makes the result 34.5 dB HL.
    dlg.m_pTable->item(3, 2)->setText(QStringLiteral("80.0"));
    // The profile is written off the window thread; its box comes once it is.
    QString said;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            said = box->text();
            box->accept();
        }
    });
    answer.start(20);
    const auto save = [&] {
        said.clear();
        dlg.OnSaveSpl();
        return WaitFor([&] { return !said.isEmpty(); });
    };
    ASSERT_TRUE(save());
    EXPECT_FALSE(bPlaying) << "saving stops the tone";
    EXPECT_EQ(dlg.m_pPlaying->text(), QStringLiteral("再生中の音: なし"));
    EXPECT_EQ(said, QStringLiteral("校正を保存しました。表示中の測定にも使われます。"));
    ASSERT_TRUE(keeper.m_session.m_info.profile);
    EXPECT_EQ(keeper.m_session.m_info.profile->name, "ヘッドホン");
    ASSERT_TRUE(WaitFor([&] { return !keeper.IsBusy(); }));
    const std::string text = ReadText(keeper.m_file);
    const std::size_t at = text.find("\nright,1000,");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string row = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    EXPECT_EQ(row.substr(row.rfind(',') + 1), "34.5") << row;

    // Measured at another volume: the session stays relative.
    keeper.NewSession(500);
    keeper.RestoreResult({EAR_RIGHT, 1000, -60.0, EMethod::Manual, EFlag::Ok, 1781000100, -60.0});
    ASSERT_TRUE(WaitFor([&] { return !keeper.IsBusy(); }));
    keeper.m_session.m_info.nVolumePercent = 55;
    keeper.m_session.m_info.profile.reset();
    dlg.m_pName->setText(QStringLiteral("別の校正"));
    ASSERT_TRUE(save());
    EXPECT_EQ(said, QStringLiteral("校正を保存しました。この出力先と音量での次の測定から使われます。"));
    EXPECT_FALSE(keeper.m_session.m_info.profile);
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);
}
