#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "CFoundTimes.h"
#include "CGuidedProcedure.h"

namespace {

constexpr int RATE = 48000;

GuidedPlan ScreeningPlan(int nFirstEar = GUIDED_EAR_RIGHT)
{
    GuidedPlan plan;
    plan.frequencies = FrequenciesOf(EFrequencySet::Screening);
    plan.nFirstEar = nFirstEar;
    plan.nSampleRate = RATE;
    return plan;
}

std::int64_t WindowEnd(const GuidedPresentation& p)
{
    return p.nStartFrame + p.nLengthFrames + RATE; // 1.0 s after the tone
}

// The next tone, letting catch trials pass unanswered.
GuidedPresentation NextTone(CGuidedProcedure& procedure, std::int64_t& nNow)
{
    for (;;) {
        auto p = procedure.Next(nNow);
        if (!p) {
            ADD_FAILURE() << "no presentation";
            return {};
        }
        procedure.Started(p->nStartFrame);
        nNow = WindowEnd(*p);
        if (!p->bCatch)
            return *p;
    }
}

struct PressCase {
    const char* name;
    std::int64_t nOffset; // frames from the tone's start
    bool bFromEnd;        // the offset counts from the window's end instead
    bool bCountsAsResponse;
};

TEST(GuidedProcedureTest, APressCountsFromTheToneStartToOneSecondAfterItsEnd)
{
    const PressCase cases[] = {
        {"at the start", 0, false, true},
        {"a frame before the start", -1, false, false},
        {"at the window's end", 0, true, true},
        {"a frame after the window", 1, true, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGuidedProcedure procedure(ScreeningPlan(), 7);
        std::int64_t nNow = 0;
        const GuidedPresentation tone = NextTone(procedure, nNow);
        ASSERT_EQ(tone.dLevelDbfs, -30.0);
        // The engine started the tone a little later than planned.
        const std::int64_t nStart = tone.nStartFrame + 123;
        procedure.Started(nStart);
        const std::int64_t nEnd = nStart + tone.nLengthFrames + RATE;
        procedure.Press((c.bFromEnd ? nEnd : nStart) + c.nOffset);
        nNow = nEnd + 1;
        const GuidedPresentation next = NextTone(procedure, nNow);
        // Familiarisation: 20 dB down after a response, 10 dB up after a miss.
        EXPECT_EQ(next.dLevelDbfs, c.bCountsAsResponse ? -50.0 : -20.0);
        EXPECT_EQ(procedure.Reliability().nFalseAlarms, c.bCountsAsResponse ? 0 : 1);
    }
}

TEST(GuidedProcedureTest, ResponseTimeIsMeasuredFromTheActualStartFrame)
{
    CGuidedProcedure procedure(ScreeningPlan(), 3);
    std::int64_t nNow = 0;
    const double responsesMs[] = {250.0, 400.0, 300.0};
    for (double dMs : responsesMs) {
        const GuidedPresentation tone = NextTone(procedure, nNow);
        procedure.Started(tone.nStartFrame + 480);
        procedure.Press(tone.nStartFrame + 480 + static_cast<std::int64_t>(dMs * RATE / 1000));
        procedure.Press(tone.nStartFrame + 480 + RATE); // a second press in the window changes nothing
        nNow = WindowEnd(tone) + 480;
    }
    const GuidedReliability figures = procedure.Reliability();
    ASSERT_TRUE(figures.dMedianResponseMs);
    EXPECT_DOUBLE_EQ(*figures.dMedianResponseMs, 300.0);
    EXPECT_EQ(figures.nFalseAlarms, 0);
}

TEST(GuidedProcedureTest, PressesInOneGapAreOneFalseAlarmAndTheGapsVary)
{
    GuidedPlan plan = ScreeningPlan();
    plan.frequencies = FrequenciesOf(EFrequencySet::Full);
    CGuidedProcedure procedure(plan, 11);
    std::int64_t nNow = 0;
    GuidedPresentation previous = NextTone(procedure, nNow);
    for (int i = 0; i < 20; ++i) {
        auto p = procedure.Next(nNow);
        ASSERT_TRUE(p);
        const double dGap = static_cast<double>(p->nStartFrame - previous.nStartFrame - previous.nLengthFrames) / RATE;
        EXPECT_GE(dGap, plan.dGapMinSeconds);
        EXPECT_LE(dGap, plan.dGapMaxSeconds);
        procedure.Press(nNow + 10);
        procedure.Press(nNow + 20);
        procedure.Started(p->nStartFrame);
        nNow = WindowEnd(*p);
        previous = *p;
    }
    EXPECT_EQ(procedure.Reliability().nFalseAlarms, 20);
}

TEST(GuidedProcedureTest, APausedToneIsPlayedAgainAfterAFreshGap)
{
    CGuidedProcedure procedure(ScreeningPlan(), 5);
    std::int64_t nNow = 0;
    const GuidedPresentation tone = NextTone(procedure, nNow);
    procedure.Press(tone.nStartFrame + RATE / 2);
    procedure.Pause(); // the response is dropped with the tone
    const std::int64_t nResume = tone.nStartFrame + 10 * RATE;
    procedure.Resume(nResume);
    nNow = nResume;
    const GuidedPresentation again = NextTone(procedure, nNow);
    EXPECT_EQ(again.dLevelDbfs, tone.dLevelDbfs);
    EXPECT_GE(again.nStartFrame, nResume + RATE * 3 / 2);
}

// A trial spoilt by noise counts for nothing: neither its response nor, for a
// catch trial, its false alarm.
TEST(GuidedProcedureTest, ASpoiltTrialIsNotScoredAndIsPresentedAgainAfterAFreshGap)
{
    CGuidedProcedure procedure(ScreeningPlan(), 5);
    std::int64_t nNow = 0;
    for (int i = 0; i < 20; ++i) {
        const std::optional<GuidedPresentation> p = procedure.Next(nNow);
        ASSERT_TRUE(p);
        procedure.Started(p->nStartFrame);
        ASSERT_EQ(procedure.Current()->nStartFrame, p->nStartFrame);
        procedure.Press(p->nStartFrame + RATE / 2);
        nNow = procedure.WindowEnd(*p);
        EXPECT_EQ(nNow, WindowEnd(*p));
        procedure.Repeat(nNow);
        EXPECT_EQ(procedure.Current(), nullptr);
        const std::optional<GuidedPresentation> again = procedure.Next(nNow);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->dLevelDbfs, p->dLevelDbfs);
        EXPECT_GE(again->nStartFrame, nNow + RATE * 3 / 2);
        procedure.Started(again->nStartFrame);
        nNow = WindowEnd(*again);
        procedure.Repeat(nNow);
    }
    EXPECT_EQ(procedure.Reliability().nFalseAlarms, 0);
    EXPECT_EQ(procedure.Reliability().nCatchTrials, 0);
    EXPECT_TRUE(procedure.Thresholds().empty());
}

TEST(GuidedProcedureTest, TestsEachEarInOrderWithTheRetestAfterTheFirstEar)
{
    for (int nFirstEar : {GUIDED_EAR_RIGHT, GUIDED_EAR_LEFT}) {
        const int nSecondEar = 1 - nFirstEar;
        CGuidedProcedure procedure(ScreeningPlan(nFirstEar), 1);
        std::vector<std::pair<int, int>> items;
        std::int64_t nNow = 0;
        // Never answered: every threshold is above the range.
        while (auto p = procedure.Next(nNow)) {
            if (items.size() == static_cast<std::size_t>(procedure.ItemsDone()))
                items.emplace_back(p->nEar, p->nFrequency);
            procedure.Started(p->nStartFrame);
            nNow = WindowEnd(*p);
        }
        const std::vector<std::pair<int, int>> expected = {
            {nFirstEar, 1000}, {nFirstEar, 4000}, {nFirstEar, 1000}, {nSecondEar, 1000}, {nSecondEar, 4000}};
        EXPECT_EQ(items, expected);
        ASSERT_EQ(procedure.Thresholds().size(), 4u);
        for (const GuidedThreshold& t : procedure.Thresholds())
            EXPECT_EQ(t.flag, EThresholdFlag::AboveRange);
        EXPECT_EQ(procedure.Reliability().dRetestDifferenceDb, 0.0);
    }
}

struct CapCase {
    const char* name;
    std::map<int, double> maxDbfs;
    std::optional<double> dHeardFrom; // every tone at or above is heard; none without
    std::map<int, std::pair<double, EThresholdFlag>> expected; // Hz → threshold, both ears
};

const CapCase CAP_CASES[] = {
    {"never heard under a cap at 4000 Hz", {{4000, -12.0}}, std::nullopt,
     {{1000, {0.0, EThresholdFlag::AboveRange}}, {4000, {-12.0, EThresholdFlag::AboveRange}}}},
    {"never heard without a cap", {}, std::nullopt,
     {{1000, {0.0, EThresholdFlag::AboveRange}}, {4000, {0.0, EThresholdFlag::AboveRange}}}},
    {"heard below the cap", {{4000, -12.0}}, -30.0,
     {{1000, {-30.0, EThresholdFlag::Ok}}, {4000, {-30.0, EThresholdFlag::Ok}}}},
    {"a cap below the whole range", {{4000, -65.0}}, std::nullopt,
     {{1000, {0.0, EThresholdFlag::AboveRange}}, {4000, {-65.0, EThresholdFlag::AboveRange}}}},
};

TEST(GuidedProcedureTest, NoToneGoesAboveTheCapAndAMissAtTheCapIsAboveTheRangeThere)
{
    for (const CapCase& c : CAP_CASES) {
        SCOPED_TRACE(c.name);
        GuidedPlan plan = ScreeningPlan();
        plan.maxDbfs = c.maxDbfs;
        CGuidedProcedure procedure(plan, 9);
        std::int64_t nNow = 0;
        while (auto p = procedure.Next(nNow)) {
            EXPECT_LE(p->dLevelDbfs, MaxLevelAt(plan, p->nFrequency)) << p->nFrequency << " Hz";
            procedure.Started(p->nStartFrame);
            if (!p->bCatch && c.dHeardFrom && p->dLevelDbfs >= *c.dHeardFrom)
                procedure.Press(p->nStartFrame + RATE / 2);
            nNow = WindowEnd(*p);
        }
        ASSERT_TRUE(procedure.IsFinished());
        ASSERT_EQ(procedure.Thresholds().size(), 4u);
        for (const GuidedThreshold& t : procedure.Thresholds()) {
            EXPECT_EQ(t.dLevelDbfs, c.expected.at(t.nFrequency).first) << t.nFrequency << " Hz";
            EXPECT_EQ(t.flag, c.expected.at(t.nFrequency).second) << t.nFrequency << " Hz";
        }
    }
}

// An engine that plays loud tones quieter than asked, and soft ones a little
// louder: each threshold records what was played at its level, not the level
// asked for. A report for another tone's frame changes nothing.
TEST(GuidedProcedureTest, AThresholdRecordsThePeakPlayedAtItsLevel)
{
    const auto played = [](double dLevel) { return dLevel > -25.0 ? -25.0 : dLevel + 0.3; };
    for (double dHeardFrom : {-40.0, 99.0}) {
        SCOPED_TRACE(dHeardFrom);
        CGuidedProcedure procedure(ScreeningPlan(), 2);
        std::int64_t nNow = 0;
        while (auto p = procedure.Next(nNow)) {
            procedure.Started(p->nStartFrame);
            procedure.Played(p->nStartFrame + 1, -3.0);
            procedure.Played(p->nStartFrame, played(p->dLevelDbfs));
            if (!p->bCatch && p->dLevelDbfs >= dHeardFrom)
                procedure.Press(p->nStartFrame + RATE / 2);
            nNow = WindowEnd(*p);
        }
        ASSERT_EQ(procedure.Thresholds().size(), 4u);
        for (const GuidedThreshold& t : procedure.Thresholds()) {
            EXPECT_EQ(t.dLevelDbfs, std::min(dHeardFrom, 0.0));
            EXPECT_EQ(t.dPlayedDbfs, played(t.dLevelDbfs)) << t.nFrequency << " Hz";
        }
    }
    // Nobody said what was played: nothing is claimed.
    CGuidedProcedure procedure(ScreeningPlan(), 2);
    std::int64_t nNow = 0;
    while (auto p = procedure.Next(nNow)) {
        procedure.Started(p->nStartFrame);
        nNow = WindowEnd(*p);
    }
    for (const GuidedThreshold& t : procedure.Thresholds())
        EXPECT_FALSE(t.dPlayedDbfs);
}

// A profile picked in the middle of the test moves the caps both ways. Heard
// from −20 dBFS: the right ear's 4000 Hz, capped at −40 for its first tone, is
// found once the cap rises; the left ear's is capped at −50 after its first.
TEST(GuidedProcedureTest, CapsSetDuringTheTestCountFromTheNextToneUpOrDown)
{
    GuidedPlan plan = ScreeningPlan();
    plan.maxDbfs = {{4000, -40.0}};
    CGuidedProcedure procedure(plan, 5);
    double dCap = -40.0;
    std::int64_t nNow = 0;
    while (auto p = procedure.Next(nNow)) {
        const GuidedItem item = *procedure.CurrentItem();
        if (item.nFrequency == 4000) {
            EXPECT_LE(p->dLevelDbfs, dCap);
        }
        procedure.Started(p->nStartFrame);
        if (!p->bCatch && p->dLevelDbfs >= -20.0)
            procedure.Press(p->nStartFrame + RATE / 2);
        nNow = WindowEnd(*p);
        if (item.nFrequency == 4000) {
            dCap = item.nEar == GUIDED_EAR_RIGHT ? -10.0 : -50.0;
            procedure.SetCaps({{4000, dCap}});
        }
    }
    const std::map<std::pair<int, int>, std::pair<double, EThresholdFlag>> expected = {
        {{GUIDED_EAR_RIGHT, 1000}, {-20.0, EThresholdFlag::Ok}},
        {{GUIDED_EAR_RIGHT, 4000}, {-20.0, EThresholdFlag::Ok}},
        {{GUIDED_EAR_LEFT, 1000}, {-20.0, EThresholdFlag::Ok}},
        {{GUIDED_EAR_LEFT, 4000}, {-50.0, EThresholdFlag::AboveRange}},
    };
    ASSERT_EQ(procedure.Thresholds().size(), expected.size());
    for (const GuidedThreshold& t : procedure.Thresholds())
        EXPECT_EQ(expected.at({t.nEar, t.nFrequency}), std::pair(t.dLevelDbfs, t.flag)) << t.nFrequency;
}

// What the window does where the profile in force has no offset: the item is
// left out before its tone plays. Heard from −45 dBFS; the familiarisation
// steps down 20 dB after a response, the search 10 dB.
TEST(GuidedProcedureTest, ASkippedItemIsLeftOutAndPassesItsFamiliarisationOn)
{
    const struct {
        int nSkipped;
        int nKept;
    } cases[] = {{4000, 1000}, {1000, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nSkipped);
        CGuidedProcedure procedure(ScreeningPlan(), 11);
        std::map<int, std::vector<double>> levels; // ear → the kept frequency's tones
        std::int64_t nNow = 0;
        while (auto p = procedure.Next(nNow)) {
            if (p->nFrequency == c.nSkipped) {
                procedure.SkipItem(nNow);
                continue;
            }
            procedure.Started(p->nStartFrame);
            if (!p->bCatch) {
                levels[p->nEar].push_back(p->dLevelDbfs);
                if (p->dLevelDbfs >= -45.0)
                    procedure.Press(p->nStartFrame + RATE / 2);
            }
            nNow = WindowEnd(*p);
        }
        ASSERT_TRUE(procedure.IsFinished());
        ASSERT_EQ(procedure.Thresholds().size(), 2u);
        for (const GuidedThreshold& t : procedure.Thresholds()) {
            EXPECT_EQ(t.nFrequency, c.nKept);
            EXPECT_EQ(t.dLevelDbfs, -45.0);
            ASSERT_GE(levels[t.nEar].size(), 2u);
            EXPECT_EQ(levels[t.nEar][0], FAMILIARISATION_START_DBFS);
            EXPECT_EQ(levels[t.nEar][1], FAMILIARISATION_START_DBFS - 20.0) << "familiarised";
        }
    }
}

} // namespace

namespace {

// The remaining time shown never grows while an item runs, a pause (whose
// dropped tone comes again) included; it changes its pace only when an item ends.
TEST(GuidedProcedureTest, TheRemainingTimeNeverGrowsWithinAnItemNorAfterAPause)
{
    CGuidedProcedure procedure(ScreeningPlan(), 7);
    std::int64_t nNow = 0;
    double dShown = procedure.RemainingSecondsEstimate();
    int nItem = procedure.ItemsDone();
    int nTones = 0;
    // Each Next scores the tone before and offers the next one.
    while (auto p = procedure.Next(nNow)) {
        const double dNow = procedure.RemainingSecondsEstimate();
        if (procedure.ItemsDone() == nItem) {
            EXPECT_LE(dNow, dShown + 1e-9) << "tone " << nTones << ", item " << nItem;
        }
        dShown = dNow;
        nItem = procedure.ItemsDone();
        procedure.Started(p->nStartFrame);
        if (++nTones == 12) {
            // Paused in the middle of a tone: it is dropped unscored.
            procedure.Pause();
            nNow = p->nStartFrame + p->nLengthFrames / 2;
            procedure.Resume(nNow);
            continue;
        }
        if (!p->bCatch && p->dLevelDbfs >= -40.0)
            procedure.Press(p->nStartFrame + RATE / 2);
        nNow = WindowEnd(*p);
    }
    EXPECT_TRUE(procedure.IsFinished());
    EXPECT_GT(nTones, 12);
    EXPECT_EQ(procedure.RemainingSecondsEstimate(), 0.0);
}

} // namespace

namespace {

// The list is handed over whole with every new threshold: each keeps the time it
// was found, and one the retest lowered was found anew.
TEST(FoundTimesTest, AThresholdKeepsTheTimeItWasFoundUnlessTheRetestLoweredIt)
{
    const GuidedThreshold right1000{GUIDED_EAR_RIGHT, 1000, -40.0, EThresholdFlag::Ok, 2, 2, std::nullopt};
    const GuidedThreshold right4000{GUIDED_EAR_RIGHT, 4000, -35.0, EThresholdFlag::Ok, 2, 2, std::nullopt};
    GuidedThreshold lowered = right1000;
    lowered.dLevelDbfs = -45.0;
    const struct {
        std::vector<GuidedThreshold> thresholds;
        std::time_t now;
        std::vector<std::time_t> expected;
    } steps[] = {
        {{right1000}, 100, {100}},
        {{right1000, right4000}, 160, {100, 160}},
        {{right1000, right4000}, 170, {100, 160}},
        {{lowered, right4000}, 230, {230, 160}},
    };
    CFoundTimes times;
    for (const auto& step : steps)
        EXPECT_EQ(times.Stamp(step.thresholds, step.now), step.expected) << "at " << step.now;
    times.Clear();
    EXPECT_EQ(times.Stamp({right4000}, 300), (std::vector<std::time_t>{300}));
}

} // namespace
