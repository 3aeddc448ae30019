// The guided test's volume set-up tone on the real sound server, as the listener
// gets it: with a profile in use it plays at 40 dB HL, dBFS = 40 − offset.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "CAlsaWaveOut.h"
#include "CGuidedDlg.h"
#include "CMonitorCapture.h"
#include "CResultsKeeper.h"
#include "SignalAnalysis.h"
#include "VelmoraDlgFixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SetupToneLevelTest : public VelmoraDlgFixture {
protected:
    bool RunUntil(const std::function<bool()>& condition, Clock::duration limit)
    {
        const auto deadline = Clock::now() + limit;
        while (!condition() && Clock::now() < deadline) {
            m_pDlg->DispatchPostedMessages();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return condition();
    }

    // Over the fixture's in-memory card: the program's own output.
    CAlsaWaveOut m_alsa;
    CScopedWaveOutBackend m_useAlsa{m_alsa};
};

// The first bursts on the right channel that have ended, at least 50 ms before the recording's end.
std::vector<Burst> EndedBursts(const std::vector<double>& right, int nRate)
{
    std::vector<Burst> bursts = FindBursts(right, nRate, -70.0);
    std::erase_if(bursts, [&](const Burst& b) { return b.end + static_cast<std::size_t>(nRate / 20) > right.size(); });
    return bursts;
}

} // namespace

TEST_F(SetupToneLevelTest, WithAProfileTheVolumeSetUpTonePlaysAtFortyDbHl)
{
    if (std::getenv("VELMORA_TEST_SINK") == nullptr)
        GTEST_SKIP() << "needs the test sound server (VELMORA_TEST_SINK)";
    CMonitorCapture capture;
    const int nRate = capture.SampleRate();
    // The program plays at the sink's rate, so the sink passes its samples through.
    Bytes settings;
    for (int n : {nRate, 500, 1}) {
        for (int nShift : {0, 8, 16, 24})
            settings.push_back(static_cast<unsigned char>(n >> nShift));
    }
    WriteSettings(settings);
    ASSERT_TRUE(capture.Start());
    // An idle null sink works in 2 s blocks; let the monitor settle first.
    std::this_thread::sleep_for(2s);

    OpenWindow();
    m_pDlg->OpenGuidedTest();
    m_pDlg->m_pGuidedDlg->OnNext(); // the volume set-up: the right ear first, at the next tick
    CResultsKeeper& keeper = *m_pDlg->m_pResults;
    // A session with a result keeps its profile whatever the look-up finds.
    keeper.RestoreResult({EAR_RIGHT, 500, -40.0, EMethod::Manual, EFlag::Ok, keeper.m_session.m_info.startTime});
    keeper.m_session.m_info.profile = SessionProfile{"A", "spl", "", {{1000, 72.5}}};
    std::vector<double> right;
    ASSERT_TRUE(RunUntil(
        [&] {
            right = ChannelOf(capture.Recorded(0), 1);
            return !EndedBursts(right, nRate).empty();
        },
        10s));
    m_pDlg->m_pGuidedDlg->close();
    const std::vector<std::int16_t> recorded = capture.Stop();
    right = ChannelOf(recorded, 1);
    const Burst tone = EndedBursts(right, nRate).front();

    // The plateau, clear of both ramps, in 100 ms windows.
    const auto nMargin = static_cast<std::size_t>(nRate / 5);
    ASSERT_GT(tone.end - tone.begin, 2 * nMargin + static_cast<std::size_t>(nRate / 2)) << "a 1.5 s tone";
    const std::vector<double> plateau(right.begin() + static_cast<std::ptrdiff_t>(tone.begin + nMargin),
                                      right.begin() + static_cast<std::ptrdiff_t>(tone.end - nMargin));
    std::vector<double> levels = SineAmplitudeTrack(plateau, 1000.0, nRate, nRate / 10, nRate / 10);
    ASSERT_FALSE(levels.empty());
    std::sort(levels.begin(), levels.end());
    EXPECT_NEAR(levels[levels.size() / 2], 40.0 - 72.5, 0.5);
    const std::vector<double> left = ChannelOf(recorded, 0);
    const std::vector<double> leftDuring(left.begin() + static_cast<std::ptrdiff_t>(tone.begin),
                                         left.begin() + static_cast<std::ptrdiff_t>(tone.end));
    EXPECT_TRUE(IsSilent(leftDuring)) << "the right ear first";
}
