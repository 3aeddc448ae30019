#include <gtest/gtest.h>

#include <random>

#include "CGuidedProcedure.h"
#include "CSimulatedListener.h"

namespace {

constexpr int RATE = 44100;
constexpr int RUNS = 100;

// A profile whose 0 dBFS is 100 dB HL at every frequency.
constexpr double OFFSET_DB = 100.0;

// Thresholds from −10 to 90 dB HL, not on the 5 dB steps; a steep slope (heard
// 99% of the time 1 dB above the threshold) and a rare press in silence.
ListenerProfile HonestListener(std::uint32_t nSeed, double dHighestDbHl = 90.0)
{
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<double> threshold(-10.0 - OFFSET_DB, dHighestDbHl - OFFSET_DB);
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
    for (int nFrequency : FrequenciesOf(EFrequencySet::Full)) {
        plan.offsetsDb[nFrequency] = OFFSET_DB;
        plan.maxDbfs[nFrequency] = 100.0 - OFFSET_DB;
    }
    return plan;
}

// A threshold heard at the bottom of the range says it lies there or lower:
// right unless the true one lies above it.
bool IsWithin(const GuidedThreshold& t, double dTrue, double dLow, double dHigh)
{
    const double dError = t.dLevelDbfs - dTrue;
    if (t.flag == EThresholdFlag::BelowRange)
        return dError >= dLow;
    return t.flag == EThresholdFlag::Ok && dError >= dLow && dError <= dHigh;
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
        EXPECT_EQ(procedure.Thresholds().size(), 16u);
        for (const GuidedThreshold& t : procedure.Thresholds()) {
            ++nCases;
            nWithin += IsWithin(t, profile.thresholds.at({t.nEar, t.nFrequency}), dLow, dHigh);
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
        ListenerProfile profile = HonestListener(nRun, 80.0);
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
