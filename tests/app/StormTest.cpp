// A thousand presses at random on the real window, with real timers at a short
// interval and the in-memory card playing in real time, so that ticks, sweeps
// that end by themselves, render threads and done notices all race the presses.
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "SignalAnalysis.h"
#include "VelmoraDlgFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPresses = 1000;
constexpr int kInterval = 100;
constexpr int kRate = 44100;

// Qt's raster painting borrows workers from Qt's global pool, which keeps them
// idle for 30 s; they are Qt's and not counted.
bool IsQtPoolWorker(const std::filesystem::path& task)
{
    std::ifstream comm(task / "comm");
    std::string name;
    std::getline(comm, name);
    return name == "Thread (pooled)";
}

// The threads of this process, Qt's pool workers aside.
std::vector<std::string> Threads()
{
    std::vector<std::string> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        if (!IsQtPoolWorker(entry.path()))
            threads.push_back(entry.path().filename().string());
    }
    return threads;
}

// True when every thread of now was there in before too.
bool IsWithin(const std::vector<std::string>& now, const std::vector<std::string>& before)
{
    return std::all_of(now.begin(), now.end(), [&](const std::string& thread) {
        return std::find(before.begin(), before.end(), thread) != before.end();
    });
}

std::string Describe(const std::vector<std::string>& threads)
{
    std::string text = std::to_string(threads.size()) + " threads:";
    for (const std::string& thread : threads)
        text += " " + thread;
    return text;
}

// Runs the event loop, as the program's would, until the condition holds or the time is up.
bool ProcessEventsUntil(const std::function<bool()>& condition, milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition() && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(milliseconds(1));
    }
    return condition();
}

std::uint32_t StormSeed()
{
    if (const char* seed = std::getenv("VELMORA_STORM_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    return std::random_device{}();
}

class StormTest : public VelmoraDlgFixture {
protected:
    void SetUp() override
    {
        VelmoraDlgFixture::SetUp();
        CTimerService::Instance().SetManual(false);
    }

    void TearDown() override
    {
        VelmoraDlgFixture::TearDown();
        m_card.StopRealTime();
    }

    // The first way in which the controller's state, captions, timer, timer
    // resolution and engine disagree; empty when they all agree.
    std::string Violation() const
    {
        const CVelmoraDlg& dlg = *m_pDlg;
        const bool bIdle = dlg.m_nMode == MODE_NONE;
        if ((dlg.m_nActiveEar == MODE_NONE) != bIdle || (dlg.m_nActiveBand == MODE_NONE) != bIdle)
            return "state mode " + std::to_string(dlg.m_nMode) + " ear " + std::to_string(dlg.m_nActiveEar) +
                   " band " + std::to_string(dlg.m_nActiveBand);
        const int nActiveRow = bIdle ? -1 : Row(dlg.m_nActiveEar, dlg.m_nActiveBand);
        for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow) {
            const bool bAutoStop = nRow == nActiveRow && dlg.m_nMode == MODE_AUTO;
            const bool bManualStop = nRow == nActiveRow && dlg.m_nMode == MODE_MANUAL;
            if (dlg.m_autoButtons[nRow]->text() != (bAutoStop ? QStringLiteral("停止") : QStringLiteral("自動")))
                return "automatic button of row " + std::to_string(nRow) + " reads " +
                       dlg.m_autoButtons[nRow]->text().toStdString();
            if (dlg.m_manualButtons[nRow]->text() != (bManualStop ? QStringLiteral("停止") : QStringLiteral("手動")))
                return "manual button of row " + std::to_string(nRow) + " reads " +
                       dlg.m_manualButtons[nRow]->text().toStdString();
        }
        const std::size_t nTimers = CTimerService::Instance().ActiveTimers();
        if (nTimers != (bIdle ? 0u : 1u))
            return std::to_string(nTimers) + " timers in mode " + std::to_string(dlg.m_nMode);
        const int nDepth = CTimerService::Instance().PeriodDepth();
        if (nDepth != (bIdle ? 0 : 1))
            return "timer resolution raised " + std::to_string(nDepth) + " times in mode " +
                   std::to_string(dlg.m_nMode);
        if (static_cast<bool>(dlg.m_pSynth->m_bRunning) == bIdle)
            return "engine running " + std::to_string(dlg.m_pSynth->m_bRunning) + " in mode " +
                   std::to_string(dlg.m_nMode);
        return {};
    }

    // One press of a random button, and sometimes what a person does next:
    // drags a new sweep's slider to or near its end, or turns the direction.
    // Returns how long to let the event loop run before the next press: 0–30 ms,
    // or about one interval after a sweep was sent past its end, so that its
    // own ending (at its first tick) and the next press race.
    int RandomPress(std::mt19937& random)
    {
        const int nRow = std::uniform_int_distribution<int>(0, CHANNEL_COUNT - 1)(random);
        const bool bAuto = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        QPushButton* button = bAuto ? m_pDlg->m_autoButtons[nRow] : m_pDlg->m_manualButtons[nRow];
        QTest::mouseClick(button, Qt::LeftButton);
        const int nNext = std::uniform_int_distribution<int>(0, 99)(random);
        if (m_pDlg->m_nMode == MODE_AUTO && nNext < 60) {
            const int nNearEnd = std::uniform_int_distribution<int>(0, 3)(random);
            // A drag reports each new thumb position as a move action, as this does.
            Slider(m_pDlg->m_nActiveEar, m_pDlg->m_nActiveBand)
                ->setSliderPosition(m_pDlg->m_setup.nStep == 1 ? 100 - nNearEnd : nNearEnd);
            if (nNearEnd == 0)
                return std::uniform_int_distribution<int>(kInterval * 2 / 3, kInterval * 4 / 3)(random);
        } else if (nNext < 62) {
            QTest::keyClick(m_pDlg->m_cmbDirection, nNext == 60 ? Qt::Key_Down : Qt::Key_Up);
        }
        return std::uniform_int_distribution<int>(0, 30)(random);
    }

    void StopWhateverRuns()
    {
        if (m_pDlg->m_nMode != MODE_NONE)
            QTest::mouseClick(ModeButton(), Qt::LeftButton);
    }

    QPushButton* ModeButton() const
    {
        const int nRow = Row(m_pDlg->m_nActiveEar, m_pDlg->m_nActiveBand);
        return m_pDlg->m_nMode == MODE_AUTO ? m_pDlg->m_autoButtons[nRow] : m_pDlg->m_manualButtons[nRow];
    }

    // Right-ear samples played since frame nFrom; fails if the left ear sounded.
    std::vector<double> RightEarSince(std::size_t nFrom) const
    {
        const std::vector<std::int16_t> played = m_card.PlayedFrames();
        const std::vector<std::int16_t> since(played.begin() + static_cast<long>(std::min(2 * nFrom, played.size())),
                                              played.end());
        EXPECT_TRUE(IsSilent(ChannelOf(since, 0))) << "the left ear sounded";
        return ChannelOf(since, 1);
    }
};

} // namespace

TEST_F(StormTest, ThousandRandomPressesLeaveAWorkingWindow)
{
    const std::uint32_t seed = StormSeed();
    SCOPED_TRACE("storm seed " + std::to_string(seed) + " (VELMORA_STORM_SEED repeats it)");
    std::mt19937 random(seed);

    m_card.StartRealTime();
    const std::vector<std::string> baseline = Threads();
    OpenWindow();
    m_pDlg->m_setup.nInterval = kInterval;
    const std::vector<std::string> windowBaseline = Threads();

    int nAutoEnds = 0;
    for (int nPress = 0; nPress < kPresses; ++nPress) {
        const int nWait = RandomPress(random);
        ASSERT_EQ(Violation(), "") << "after press " << nPress;
        const bool bWasAuto = m_pDlg->m_nMode == MODE_AUTO;
        QTest::qWait(nWait);
        nAutoEnds += bWasAuto && m_pDlg->m_nMode == MODE_NONE ? 1 : 0;
        ASSERT_EQ(Violation(), "") << "after the wait behind press " << nPress;
    }
    std::printf("%d sweeps ended by themselves during the storm\n", nAutoEnds);
    EXPECT_GT(nAutoEnds, 0) << "no sweep raced the presses";

    StopWhateverRuns();
    EXPECT_EQ(Violation(), "");
    // The output's look-up may still have run when the baseline was taken: no
    // thread beyond the baseline's is left.
    EXPECT_TRUE(ProcessEventsUntil([&] { return IsWithin(Threads(), windowBaseline); }, milliseconds(5000)))
        << "idle window after the storm, " << Describe(Threads()) << "; before it, " << Describe(windowBaseline);

    // A fresh manual press at full level sounds on its own ear and frequency.
    // At 8000 Hz the ramps leave a plateau within a 100 ms tone.
    const std::size_t nFrom = m_card.PlayedFrames().size() / 2;
    Slider(1, 7)->setValue(100);
    QTest::mouseClick(ManualButton(1, 7), Qt::LeftButton);
    EXPECT_EQ(Violation(), "");
    // One second holds three cycles. The played frames are read once: a copy
    // holds the card's lock, which the render thread needs too.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_card.Position() >= kRate; }, milliseconds(10000)))
        << "the card played " << m_card.Position() << " frames of the press";
    const std::vector<double> right = RightEarSince(nFrom);
    const std::vector<Burst> bursts = FindBursts(right, kRate, -20.0);
    // A whole burst: it has ended before the end of what was played.
    ASSERT_TRUE(!bursts.empty() && bursts.front().end + kRate / 100 < right.size())
        << "no whole tone burst on the right ear after the storm";
    const Burst burst = bursts.front();
    const std::size_t nThird = (burst.end - burst.begin) / 3;
    const std::vector<double> plateau(right.begin() + static_cast<long>(burst.begin + nThird),
                                      right.begin() + static_cast<long>(burst.end - nThird));
    EXPECT_NEAR(EstimateFrequency(plateau, kRate), 8000.0, 5.0);
    EXPECT_GT(SineLevelDbfs(plateau), -0.5) << "the slider's full level";

    // Closing as a person does, during the presentation: everything ends and the settings are saved.
    QTest::keyClick(m_pDlg.get(), Qt::Key_Escape);
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
    EXPECT_EQ(CTimerService::Instance().PeriodDepth(), 0);
    const std::int32_t nStep = m_pDlg->m_setup.nStep;
    m_pDlg.reset();
    const SetupData saved{kRate, kInterval, nStep};
    Bytes expected(sizeof(saved));
    std::memcpy(expected.data(), &saved, sizeof(saved));
    EXPECT_EQ(ReadSettings(), expected);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Threads() == baseline; }, milliseconds(5000)))
        << "after the close, " << Describe(Threads()) << "; before the window, " << Describe(baseline);
    EXPECT_TRUE(m_messages.empty()) << "a message box appeared: " << (m_messages.empty() ? "" : m_messages.front());
}
