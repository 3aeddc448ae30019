// Prints how long a whole standard guided test takes with a simulated honest
// listener (16 thresholds and the retest), on the dB HL grid of a profile whose
// 0 dBFS is 100 dB HL, in simulated seconds: the median, the 10th and 90th
// percentiles over many seeded runs, and how often a frequency was searched again.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "CGuidedProcedure.h"
#include "CSimulatedListener.h"

namespace {

constexpr int RATE = 44100;
constexpr int RUNS = 501;
constexpr double OFFSET_DB = 100.0;

ListenerProfile Listener(std::uint32_t nSeed, double dSlopeDb)
{
    // A plausible audiogram: each ear has its own level, 0 to 40 dB HL, each
    // frequency lies within 10 dB of it.
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<double> earLevel(0.0 - OFFSET_DB, 40.0 - OFFSET_DB);
    std::uniform_real_distribution<double> deviation(-10.0, 10.0);
    ListenerProfile profile;
    for (int nEar : {GUIDED_EAR_LEFT, GUIDED_EAR_RIGHT}) {
        const double dEarLevel = earLevel(rng);
        for (int nFrequency : FrequenciesOf(EFrequencySet::Full))
            profile.thresholds[{nEar, nFrequency}] = dEarLevel + deviation(rng);
    }
    profile.dSlopeDb = dSlopeDb;
    profile.dFalseAlarmChance = 0.005;
    return profile;
}

GuidedPlan HearingLevelPlan()
{
    GuidedPlan plan;
    plan.nSampleRate = RATE;
    for (int nFrequency : plan.frequencies) {
        plan.offsetsDb[nFrequency] = OFFSET_DB;
        plan.maxDbfs[nFrequency] = 100.0 - OFFSET_DB;
    }
    return plan;
}

void PrintDurations(double dSlopeDb)
{
    std::vector<double> seconds;
    int nUnreliable = 0;
    std::size_t nThresholds = 0;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        CGuidedProcedure procedure(HearingLevelPlan(), nRun);
        CSimulatedListener(Listener(nRun, dSlopeDb), RATE, nRun + 1000).Run(procedure);
        seconds.push_back(static_cast<double>(procedure.ElapsedFrames()) / RATE);
        nThresholds = procedure.Thresholds().size();
        for (const GuidedThreshold& t : procedure.Thresholds())
            nUnreliable += t.flag == EThresholdFlag::Unreliable;
    }
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double dShare) { return seconds[static_cast<std::size_t>(dShare * (RUNS - 1))]; };
    std::printf("standard test (%zu thresholds and the retest), slope %.1f dB, %d runs: median %.0f s (%.1f min), "
                "10%% %.0f s, 90%% %.0f s; unreliable %d of %zu\n",
                nThresholds, dSlopeDb, RUNS, at(0.5), at(0.5) / 60.0, at(0.1), at(0.9), nUnreliable,
                nThresholds * RUNS);
}

} // namespace

int main()
{
    PrintDurations(0.2);
    PrintDurations(1.0);
    return 0;
}
