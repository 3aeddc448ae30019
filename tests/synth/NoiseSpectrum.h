#pragma once
// Power spectra of recorded 16-bit samples (raw values), for the masking
// noise's band: a Hann-windowed periodogram over the largest power-of-two
// span from the first sample.
#include <vector>

struct BandPower {
    // Level of the power inside the band as a sine of the same power, dBFS.
    double dInBandDbfs;
    // Power outside it against the power inside, dB.
    double dOutsideDb;
};

// The band is [low − guard, high + guard]: the window spreads each edge over
// a few bins, so a sharp edge leaks that far and no further.
BandPower MeasureBand(const std::vector<double>& samples, int rate, double dLowHz, double dHighHz, double dGuardHz);
