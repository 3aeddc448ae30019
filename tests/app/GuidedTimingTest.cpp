// The guided test's sound on the real sound server: a press injected a known
// time after a tone's start, by the card's play position, is recorded with that
// response time, and the tones are heard where their start frames say.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "CAlsaWaveOut.h"
#include "CGuidedProcedure.h"
#include "CGuidedSound.h"
#include "CMonitorCapture.h"
#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CStereoSynthesis.h"
#include "CWaveOut2.h"
#include "CScopedWaveOutBackend.h"
#include "RealTimeChecks.h"
#include "SignalAnalysis.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class GuidedTimingTest : public ::testing::Test {
protected:
    // Hands finished buffers back, as the main window does, until the condition holds.
    template <class Condition>
    bool PlayUntil(Condition condition, std::chrono::seconds limit = 10s)
    {
        const auto deadline = Clock::now() + limit;
        while (!condition()) {
            m_window.RequeueDone(*m_pEngine->m_pWaveOut);
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    CNoticeRecorder m_window;
    CStereoSynthesis* m_pEngine = nullptr;
};

TEST_F(GuidedTimingTest, APressIsTimedOnTheCardsClockFromTheTonesStartFrame)
{
    if (std::getenv("VELMORA_TEST_SINK") == nullptr)
        GTEST_SKIP() << "needs the test sound server (VELMORA_TEST_SINK)";
    CMonitorCapture capture;
    const int nRate = capture.SampleRate();
    ASSERT_TRUE(capture.Start());
    // An idle null sink works in 2 s blocks; let the monitor settle first.
    std::this_thread::sleep_for(2s);

    CStereoSynthesis engine(&m_window, nRate);
    m_pEngine = &engine;
    engine.AddOscillator();
    engine.m_arOscillators[0]->m_nWaveform = 0;
    engine.m_dGain = 1.0;
    CGuidedSound sound(&engine);
    ASSERT_TRUE(sound.Begin());

    GuidedPlan plan;
    plan.frequencies = FrequenciesOf(EFrequencySet::Screening);
    plan.nSampleRate = nRate;
    CGuidedProcedure procedure(plan, 4);
    const double offsetsMs[] = {250.0, 1100.0, 600.0};
    const double mediansMs[] = {250.0, 675.0, 600.0}; // of the presses so far
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < std::size(offsetsMs); ++i) {
        std::int64_t nStart = -1;
        ASSERT_TRUE(PlayUntil([&] {
            const auto p = procedure.Next(sound.Position());
            if (!p)
                return false;
            const std::int64_t nFrom = p->bCatch ? std::max(p->nStartFrame, sound.EarliestStart())
                                                 : sound.Play(p->nEar, p->nFrequency, p->dLevelDbfs,
                                                              p->nStartFrame, p->nLengthFrames);
            procedure.Started(nFrom);
            nStart = nFrom;
            return !p->bCatch;
        }));
        const std::int64_t nPress = nStart + static_cast<std::int64_t>(offsetsMs[i] * nRate / 1000.0);
        ASSERT_TRUE(PlayUntil([&] { return sound.Position() >= nPress; }));
        procedure.Press(sound.Position());
        const auto median = procedure.Reliability().dMedianResponseMs;
        ASSERT_TRUE(median);
        EXPECT_NEAR(*median, mediansMs[i], 5.0) << "after press " << i + 1;
        starts.push_back(nStart);
    }
    ASSERT_TRUE(PlayUntil([&] { return sound.Position() >= starts.back() + nRate * 2; }));
    auto* pAlsa = dynamic_cast<CAlsaWaveOut*>(&CScopedWaveOutBackend::Current());
    ASSERT_NE(pAlsa, nullptr);
    const std::uint64_t nUnderruns = pAlsa->Underruns(engine.m_pWaveOut->m_hWaveOut);
    const std::uint64_t nGaps = engine.m_nGaps;
    sound.End();
    std::this_thread::sleep_for(300ms); // the sink's last frames reach the monitor
    const std::vector<std::int16_t> recorded = capture.Stop();
    EXPECT_EQ(procedure.Reliability().nFalseAlarms, 0);

    const std::vector<double> right = ChannelOf(recorded, 1);
    EXPECT_TRUE(IsSilent(ChannelOf(recorded, 0))) << "the left ear heard a tone";
    if (!kPlaybackIsRealTime)
        return;
    // A run dry would move every later frame in the recording.
    EXPECT_EQ(nUnderruns, 0u);
    EXPECT_EQ(nGaps, 0u);
    // Each tone begins in the recording as far after the first as its start frame says.
    const std::vector<Burst> bursts = FindBursts(right, nRate, -80.0);
    ASSERT_EQ(bursts.size(), starts.size());
    // Where each attack began, by a fit that does not depend on the tone's level.
    const double dRamp = engine.m_arOscillators[0]->m_nRampLength;
    std::vector<double> onsets;
    for (const Burst& burst : bursts) {
        const RampStarts ramps = FindRampStarts(right, burst, nRate, dRamp);
        ASSERT_TRUE(ramps.valid);
        onsets.push_back(ramps.attack);
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double dHeardMs = (onsets[i] - onsets[0]) * 1000.0 / nRate;
        const double dPlannedMs = static_cast<double>(starts[i] - starts[0]) * 1000.0 / nRate;
        EXPECT_NEAR(dHeardMs, dPlannedMs, 5.0) << "tone " << i + 1;
    }
}

} // namespace
