// Seeded runs of a whole guided test with listeners who hear across the
// head: masking must keep a dead ear from coming out at the better ear's
// shadow, and must keep a true one-sided loss where it is.
#include <gtest/gtest.h>

#include "CGuidedProcedure.h"
#include "CSimulatedListener.h"
#include "CrossHearingListeners.h"

namespace {

constexpr int RATE = 44100;
constexpr int RUNS = 60;

std::vector<GuidedThreshold> LeftThresholds(const CrossHearingCase& c, std::uint32_t nSeed, bool bMasking)
{
    GuidedPlan plan;
    plan.nSampleRate = RATE;
    plan.frequencies = FrequenciesOf(EFrequencySet::Screening);
    plan.bMasking = bMasking;
    CGuidedProcedure procedure(plan, nSeed);
    CSimulatedListener(c.profile, RATE, nSeed + 1000).Run(procedure);
    std::vector<GuidedThreshold> left;
    for (const GuidedThreshold& t : procedure.Thresholds()) {
        if (t.nEar == GUIDED_EAR_LEFT)
            left.push_back(t);
    }
    EXPECT_EQ(left.size(), plan.frequencies.size());
    return left;
}

TEST(MaskingSimulationTest, ADeadEarComesOutAtTheShadowUnmaskedAndNeverWithMasking)
{
    int nAtShadow = 0;
    int nCases = 0;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        const CrossHearingCase c = DeadLeftEar(nRun);
        for (const GuidedThreshold& t : LeftThresholds(c, nRun, false)) {
            ++nCases;
            nAtShadow += t.flag == EThresholdFlag::Ok && t.dLevelDbfs >= c.dShadowDbfs - 1.0 &&
                         t.dLevelDbfs <= c.dShadowDbfs + 5.0;
        }
        for (const GuidedThreshold& t : LeftThresholds(c, nRun, true)) {
            EXPECT_TRUE(t.bMaskingNeeded) << "run " << nRun;
            EXPECT_TRUE(t.flag == EThresholdFlag::AboveRange || t.flag == EThresholdFlag::MaskingDilemma)
                << "run " << nRun << ", " << t.nFrequency << " Hz at " << t.dLevelDbfs << ", shadow "
                << c.dShadowDbfs;
        }
    }
    // Without masking the shadow is what the test finds.
    EXPECT_GE(nAtShadow, nCases * 95 / 100);
}

TEST(MaskingSimulationTest, AOneSidedLossKeepsItsTrueThresholdWithMasking)
{
    int nWithin = 0;
    int nCases = 0;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        const CrossHearingCase c = OneSidedLoss(nRun);
        for (const GuidedThreshold& t : LeftThresholds(c, nRun, true)) {
            ++nCases;
            EXPECT_TRUE(t.dMaskingDbfs) << "run " << nRun;
            const double dError = t.dLevelDbfs - c.dLeftTrueDbfs;
            nWithin += t.flag == EThresholdFlag::Ok && dError >= 0.0 && dError <= 5.0;
        }
    }
    // The 5 dB steps alone put a few just beyond +5 dB: a true threshold a
    // little below a step is often missed there, and found one step higher.
    EXPECT_GE(nWithin, nCases * 90 / 100) << nWithin << " of " << nCases;
}

} // namespace
