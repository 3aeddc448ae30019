#include <gtest/gtest.h>

#include <random>

#include "CGuidedProcedure.h"
#include "CSimulatedListener.h"

namespace {

constexpr int RATE = 44100;
constexpr int RUNS = 100;

// Thresholds anywhere in the range, not on the 5 dB steps; a steep slope (heard
// 99% of the time 1 dB above the threshold) and a rare press in silence.
ListenerProfile HonestListener(std::uint32_t nSeed, double dHighestDbfs = -3.0)
{
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<double> threshold(-57.0, dHighestDbfs);
    ListenerProfile profile;
    for (int nEar : {GUIDED_EAR_LEFT, GUIDED_EAR_RIGHT}) {
        for (int nFrequency : FrequenciesOf(EFrequencySet::Full))
            profile.thresholds[{nEar, nFrequency}] = threshold(rng);
    }
    profile.dSlopeDb = 0.2;
    profile.dFalseAlarmChance = 0.005;
    return profile;
}

GuidedPlan StandardPlan()
{
    GuidedPlan plan;
    plan.nSampleRate = RATE;
    return plan;
}

// Runs one seeded test with the listener and gives its procedure.
CGuidedProcedure RunOnce(const ListenerProfile& profile, std::uint32_t nSeed, const GuidedPlan& plan = StandardPlan())
{
    CGuidedProcedure procedure(plan, nSeed);
    CSimulatedListener(profile, RATE, nSeed + 1000).Run(procedure);
    return procedure;
}

// The share of thresholds found within [dLow, dHigh] dB of the true ones, and of
// the runs judged reliable.
struct Accuracy {
    double dWithinShare;
    double dReliableShare;
};

Accuracy MeasureAccuracy(double dSlopeDb, double dLow, double dHigh)
{
    int nCases = 0;
    int nWithin = 0;
    int nReliable = 0;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        ListenerProfile profile = HonestListener(nRun);
        profile.dSlopeDb = dSlopeDb;
        const CGuidedProcedure procedure = RunOnce(profile, nRun);
        EXPECT_EQ(procedure.Thresholds().size(), 14u);
        for (const GuidedThreshold& t : procedure.Thresholds()) {
            const double dError = t.dLevelDbfs - profile.thresholds.at({t.nEar, t.nFrequency});
            ++nCases;
            nWithin += dError >= dLow && dError <= dHigh;
        }
        nReliable += procedure.Reliability().IsReliable();
    }
    return {static_cast<double>(nWithin) / nCases, static_cast<double>(nReliable) / RUNS};
}

TEST(SimulatedListenerTest, AnHonestListenersThresholdsAreFoundWithinFiveDbAboveTheTrueOnes)
{
    const Accuracy accuracy = MeasureAccuracy(0.2, 0.0, 5.0);
    RecordProperty("within_share", std::to_string(accuracy.dWithinShare));
    EXPECT_GE(accuracy.dWithinShare, 0.95);
    EXPECT_GE(accuracy.dReliableShare, 0.9);
}

// With a shallower slope a tone near the threshold is a coin toss, so a 5 dB
// step can land either side of it; the error still stays within half a step more.
TEST(SimulatedListenerTest, AListenerWithAShallowSlopeIsFoundWithinHalfAStepMore)
{
    const Accuracy accuracy = MeasureAccuracy(1.0, -2.5, 7.5);
    EXPECT_GE(accuracy.dWithinShare, 0.95);
    EXPECT_GE(accuracy.dReliableShare, 0.9);
}

TEST(SimulatedListenerTest, AListenerWhoPressesAtRandomIsFlaggedForFalseAlarms)
{
    int nFlagged = 0;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        ListenerProfile profile = HonestListener(nRun);
        profile.dGuessChance = 0.5;
        profile.dFalseAlarmChance = 0.5;
        const GuidedReliability figures = RunOnce(profile, nRun).Reliability();
        EXPECT_GT(figures.nCatchTrials, 0);
        nFlagged += figures.bFalseAlarmFlag && !figures.IsReliable();
    }
    EXPECT_GE(nFlagged, RUNS * 95 / 100);
}

TEST(SimulatedListenerTest, AListenerWhoseHearingShiftsDuringTheTestGetsTheRetestFlag)
{
    int nAsked = 0;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        ListenerProfile profile = HonestListener(nRun, -20.0);
        // Attention wanders after the first threshold: everything 15 dB worse.
        profile.dShiftAfterSeconds = 90.0;
        profile.dShiftDb = 15.0;
        const GuidedReliability figures = RunOnce(profile, nRun).Reliability();
        ASSERT_TRUE(figures.dRetestDifferenceDb);
        nAsked += figures.bRetestFlag && figures.bRetestAsk && figures.nRetestEar == GUIDED_EAR_RIGHT;
    }
    EXPECT_GE(nAsked, RUNS * 95 / 100);
}

} // namespace
