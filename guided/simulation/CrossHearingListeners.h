#pragma once
// Listeners with one ear far worse than the other and tones crossing the
// head, for the masked search's tests and benchmark. The right ear hears
// normally (−58…−52 dBFS); its shadow is where a left tone crosses to it.
#include <cstdint>

#include "CSimulatedListener.h"

struct CrossHearingCase {
    ListenerProfile profile;
    double dShadowDbfs;    // right threshold + interaural attenuation, at every frequency
    double dLeftTrueDbfs;  // the left ear's own threshold; above every level when dead
};

// No hearing at all on the left.
CrossHearingCase DeadLeftEar(std::uint32_t nSeed);
// The left 45…50 dB worse than the right, the attenuation 40…60 dB: the
// shadow lies above or below the true threshold.
CrossHearingCase OneSidedLoss(std::uint32_t nSeed);
