// The watch over a guided test, fed a history of frames by hand: a clean trial
// goes on, a burst has its trial presented again once the band falls back, a
// microphone behind the card is waited for, three spoilt trials pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CRoomWatch.h"

namespace {

constexpr int RATE = 48000;
constexpr std::int64_t NS = 1'000'000'000;
constexpr std::int64_t HOP_NS = 85'000'000;
constexpr std::int64_t FRAME_NS = 340'000'000;

class RoomWatchTest : public ::testing::Test {
protected:
    RoomWatchTest() : m_procedure(Plan(), 3), m_watch(Quiet(), RATE, std::nullopt, {}) {}

    static GuidedPlan Plan()
    {
        GuidedPlan plan;
        plan.frequencies = FrequenciesOf(EFrequencySet::Screening);
        plan.nSampleRate = RATE;
        return plan;
    }
    static BandLevels Quiet()
    {
        BandLevels levels;
        levels.watchDbfs.fill(-80.0);
        return levels;
    }
    // Frames up to nUntilNs, with the 1 kHz watch at dDbfs.
    void Hear(std::int64_t nUntilNs, double dDbfs)
    {
        for (; m_nHeardNs + HOP_NS <= nUntilNs; m_nHeardNs += HOP_NS) {
            BandFrame frame;
            frame.nEndNs = m_nHeardNs + HOP_NS;
            frame.nBeginNs = frame.nEndNs - FRAME_NS;
            frame.watchPower.fill(1e-8f);
            frame.watchPower[static_cast<std::size_t>(WatchIndexOf(1000))] = static_cast<float>(std::pow(10.0, dDbfs / 10.0));
            m_history.Add(frame);
        }
    }
    // Card frames and the steady clock run together from 0.
    static std::int64_t NsOf(std::int64_t nFrame) { return nFrame * NS / RATE; }
    CRoomWatch::EStep StepAt(std::int64_t nFrame) { return m_watch.Step(m_history, m_procedure, nFrame, RATE, NsOf(nFrame)); }

    // Starts the next presentation; returns it.
    GuidedPresentation Present(std::int64_t nNow)
    {
        const std::optional<GuidedPresentation> p = m_procedure.Next(nNow);
        EXPECT_TRUE(p);
        m_procedure.Started(p->nStartFrame);
        return *p;
    }

    CBandHistory m_history;
    CGuidedProcedure m_procedure;
    CRoomWatch m_watch;
    std::int64_t m_nHeardNs = 0;
};

} // namespace

TEST_F(RoomWatchTest, ACleanTrialGoesOnOnceTheMicrophoneHasHeardItThrough)
{
    const GuidedPresentation p = Present(0);
    const std::int64_t nEnd = m_procedure.WindowEnd(p);
    Hear(NsOf(nEnd) - NS / 2, -80.0);
    EXPECT_EQ(StepAt(nEnd), CRoomWatch::EStep::Hold); // the microphone is behind
    Hear(NsOf(nEnd) + HOP_NS, -80.0);
    EXPECT_EQ(StepAt(nEnd), CRoomWatch::EStep::Go);
    ASSERT_TRUE(m_watch.Watch().NoiseOf(p.nEar, 1000));
    EXPECT_NEAR(m_watch.Watch().NoiseOf(p.nEar, 1000)->dMedianDbfs, -80.0, 0.01);
}

TEST_F(RoomWatchTest, ABurstHasItsTrialPresentedAgainOnceTheBandFallsBack)
{
    const GuidedPresentation p = Present(0);
    const std::int64_t nEnd = m_procedure.WindowEnd(p);
    Hear(NsOf(p.nStartFrame) + NS / 2, -80.0);
    Hear(NsOf(p.nStartFrame) + NS, -60.0);
    Hear(NsOf(nEnd) + HOP_NS, -60.0);
    EXPECT_EQ(StepAt(nEnd), CRoomWatch::EStep::Repeated);
    EXPECT_EQ(m_procedure.Current(), nullptr);
    Hear(NsOf(nEnd + RATE), -60.0);
    EXPECT_EQ(StepAt(nEnd + RATE), CRoomWatch::EStep::Hold); // still loud
    const std::int64_t nQuiet = nEnd + 3 * RATE;
    Hear(NsOf(nQuiet), -80.0);
    EXPECT_EQ(StepAt(nQuiet), CRoomWatch::EStep::Go);
    const GuidedPresentation again = Present(nQuiet);
    EXPECT_EQ(again.dLevelDbfs, p.dLevelDbfs);
    EXPECT_GE(again.nStartFrame, nQuiet + RATE * 3 / 2);
    EXPECT_EQ(m_watch.Watch().NoiseOf(p.nEar, 1000), std::nullopt); // no clean trial yet
}

// A noise that does not end holds the trial and, two trials' time later, pauses.
TEST_F(RoomWatchTest, ANoiseThatGoesOnPausesAfterTwoTrialsMoreOfIt)
{
    const GuidedPresentation p = Present(0);
    std::int64_t nNow = m_procedure.WindowEnd(p);
    Hear(NsOf(nNow) + HOP_NS, -50.0);
    ASSERT_EQ(StepAt(nNow), CRoomWatch::EStep::Repeated);
    const std::int64_t nSpoilt = nNow;
    std::vector<CRoomWatch::EStep> steps;
    for (nNow += RATE / 2; nNow < nSpoilt + 9 * RATE; nNow += RATE / 2) {
        Hear(NsOf(nNow), -50.0);
        steps.push_back(StepAt(nNow));
    }
    // Held throughout, but paused once at 8 s.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), CRoomWatch::EStep::Pause), 1);
    EXPECT_EQ(steps[15], CRoomWatch::EStep::Pause); // 8.0 s after the spoilt trial
    EXPECT_EQ(std::count(steps.begin(), steps.end(), CRoomWatch::EStep::Go), 0);
    EXPECT_EQ(m_watch.Watch().NoiseOf(p.nEar, 1000), std::nullopt);
}

TEST_F(RoomWatchTest, ThreeSpoiltTrialsInARowPause)
{
    std::int64_t nNow = 0;
    CRoomWatch::EStep step = CRoomWatch::EStep::Go;
    for (int i = 0; i < 3; ++i) {
        const GuidedPresentation p = Present(nNow);
        nNow = m_procedure.WindowEnd(p);
        Hear(NsOf(nNow) + HOP_NS, -50.0);
        step = StepAt(nNow);
        EXPECT_EQ(step, i < 2 ? CRoomWatch::EStep::Repeated : CRoomWatch::EStep::Pause) << i;
        nNow += 2 * RATE;
        Hear(NsOf(nNow), -80.0);
        ASSERT_EQ(StepAt(nNow), CRoomWatch::EStep::Go);
    }
}
