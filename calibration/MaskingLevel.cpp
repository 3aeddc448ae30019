#include "MaskingLevel.h"

#include <algorithm>

#include "SafetyCap.h"

namespace {

double OffsetOrZero(const SessionProfile* profile, int nFrequency)
{
    return profile != nullptr ? profile->OffsetAt(nFrequency).value_or(0.0) : 0.0;
}

} // namespace

double MaskingCorrectionDb(int nFrequency)
{
    if (nFrequency <= 500)
        return 4.0;
    if (nFrequency <= 3000)
        return 6.0;
    return 5.0;
}

double NoiseDbfsForEm(const SessionProfile* profile, int nFrequency, double dEm)
{
    return dEm - OffsetOrZero(profile, nFrequency) + MaskingCorrectionDb(nFrequency);
}

double EmForNoiseDbfs(const SessionProfile* profile, int nFrequency, double dNoiseDbfs)
{
    return dNoiseDbfs + OffsetOrZero(profile, nFrequency) - MaskingCorrectionDb(nFrequency);
}

double MaxEm(const SessionProfile* profile, int nFrequency)
{
    // The cap of a tone in dB HL holds for the noise in dB EM: the one call
    // to the safety rule.
    const double dCapDbfs = CapDbfs(profile, nFrequency) + MaskingCorrectionDb(nFrequency);
    return EmForNoiseDbfs(profile, nFrequency, std::min(dCapDbfs, NOISE_CEILING_DBFS));
}
