// Prints what masking does for listeners who hear across the head, over
// seeded runs of a whole standard guided test: how often a dead left ear
// avoids coming out at the right ear's shadow, how often a true one-sided
// loss is found within +0…+5 dB, and the test time masking adds.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "CGuidedProcedure.h"
#include "CSimulatedListener.h"
#include "CrossHearingListeners.h"

namespace {

constexpr int RATE = 44100;
constexpr int RUNS = 101;

struct Run {
    std::vector<GuidedThreshold> left;
    double dSeconds;
};

Run RunOnce(const CrossHearingCase& c, std::uint32_t nSeed, bool bMasking)
{
    GuidedPlan plan;
    plan.nSampleRate = RATE;
    plan.bMasking = bMasking;
    CGuidedProcedure procedure(plan, nSeed);
    CSimulatedListener(c.profile, RATE, nSeed + 1000).Run(procedure);
    Run run{{}, static_cast<double>(procedure.ElapsedFrames()) / RATE};
    for (const GuidedThreshold& t : procedure.Thresholds()) {
        if (t.nEar == GUIDED_EAR_LEFT)
            run.left.push_back(t);
    }
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// dShare: the share of left thresholds that pass; the median time masking added.
void Print(const char* name, CrossHearingCase (*make)(std::uint32_t), bool (*passes)(const GuidedThreshold&,
           const CrossHearingCase&))
{
    int nCases = 0;
    int nPassed = 0;
    int nUnmaskedAtShadow = 0;
    std::vector<double> added;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        const CrossHearingCase c = make(nRun);
        const Run plain = RunOnce(c, nRun, false);
        const Run masked = RunOnce(c, nRun, true);
        for (const GuidedThreshold& t : plain.left)
            nUnmaskedAtShadow += t.flag == EThresholdFlag::Ok && t.dLevelDbfs <= c.dShadowDbfs + 5.0 &&
                                 t.dLevelDbfs >= c.dShadowDbfs - 1.0 && c.dShadowDbfs < c.dLeftTrueDbfs;
        for (const GuidedThreshold& t : masked.left) {
            ++nCases;
            nPassed += passes(t, c);
        }
        added.push_back(masked.dSeconds - plain.dSeconds);
    }
    std::printf("%s, standard test, %d runs, %d left thresholds: without masking %.0f %% at the shadow; "
                "with masking %.1f %% pass; masking adds a median %.0f s (%.1f min) per test\n",
                name, RUNS, nCases, 100.0 * nUnmaskedAtShadow / nCases, 100.0 * nPassed / nCases, Median(added),
                Median(added) / 60.0);
}

bool AvoidsShadow(const GuidedThreshold& t, const CrossHearingCase&)
{
    return t.flag == EThresholdFlag::AboveRange || t.flag == EThresholdFlag::MaskingDilemma;
}

bool WithinFive(const GuidedThreshold& t, const CrossHearingCase& c)
{
    const double dError = t.dLevelDbfs - c.dLeftTrueDbfs;
    return t.flag == EThresholdFlag::Ok && dError >= 0.0 && dError <= 5.0;
}

} // namespace

int main()
{
    Print("dead left ear (shadow avoided)", DeadLeftEar, AvoidsShadow);
    Print("left 45-50 dB worse (masked threshold within +0..+5 dB)", OneSidedLoss, WithinFive);
    return 0;
}
