#include "CrossHearingListeners.h"

#include <random>

#include "GuidedPlan.h"

namespace {

constexpr double kDeadEarDbfs = 1000.0;

double Uniform(std::mt19937& rng, double dLow, double dHigh)
{
    return std::uniform_real_distribution<double>(dLow, dHigh)(rng);
}

CrossHearingCase Make(double dRight, double dLeft, double dAttenuation)
{
    CrossHearingCase c;
    for (const int nFrequency : FrequenciesOf(EFrequencySet::Full)) {
        c.profile.thresholds[{GUIDED_EAR_RIGHT, nFrequency}] = dRight;
        c.profile.thresholds[{GUIDED_EAR_LEFT, nFrequency}] = dLeft;
    }
    c.profile.dSlopeDb = 0.2;
    c.profile.dFalseAlarmChance = 0.005;
    c.profile.dInterauralAttenuationDb = dAttenuation;
    c.dShadowDbfs = dRight + dAttenuation;
    c.dLeftTrueDbfs = dLeft;
    return c;
}

} // namespace

CrossHearingCase DeadLeftEar(std::uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    const double dRight = Uniform(rng, -58.0, -52.0);
    // Low enough that the shadow lies within the range, below its top.
    return Make(dRight, kDeadEarDbfs, Uniform(rng, 40.0, 50.0));
}

CrossHearingCase OneSidedLoss(std::uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    const double dRight = Uniform(rng, -58.0, -52.0);
    const double dLeft = dRight + Uniform(rng, 45.0, 50.0);
    return Make(dRight, dLeft, Uniform(rng, 40.0, 60.0));
}
