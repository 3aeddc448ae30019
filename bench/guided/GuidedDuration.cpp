// Prints how long a whole standard guided test takes with a simulated honest
// listener (14 thresholds and the retest), in simulated seconds: the median,
// the 10th and 90th percentiles over many seeded runs.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "CGuidedProcedure.h"
#include "CSimulatedListener.h"

namespace {

constexpr int RATE = 44100;
constexpr int RUNS = 501;

ListenerProfile Listener(std::uint32_t nSeed, double dSlopeDb)
{
    // A plausible audiogram: each ear has its own level, each frequency lies
    // within 10 dB of it.
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<double> earLevel(-45.0, -15.0);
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

void PrintDurations(double dSlopeDb)
{
    std::vector<double> seconds;
    for (std::uint32_t nRun = 0; nRun < RUNS; ++nRun) {
        GuidedPlan plan;
        plan.nSampleRate = RATE;
        CGuidedProcedure procedure(plan, nRun);
        CSimulatedListener(Listener(nRun, dSlopeDb), RATE, nRun + 1000).Run(procedure);
        seconds.push_back(static_cast<double>(procedure.ElapsedFrames()) / RATE);
    }
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double dShare) { return seconds[static_cast<std::size_t>(dShare * (RUNS - 1))]; };
    std::printf("standard test, slope %.1f dB, %d runs: median %.0f s (%.1f min), 10%% %.0f s, 90%% %.0f s\n",
                dSlopeDb, RUNS, at(0.5), at(0.5) / 60.0, at(0.1), at(0.9));
}

} // namespace

int main()
{
    PrintDurations(0.2);
    PrintDurations(1.0);
    return 0;
}
