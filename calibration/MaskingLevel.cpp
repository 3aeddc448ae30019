#include "MaskingLevel.h"

#include <algorithm>

double MaskingCorrectionDb(int nFrequency)
{
    if (nFrequency <= 500)
        return 4.0;
    if (nFrequency <= 3000)
        return 6.0;
    return 5.0;
}

double NoiseDbfsForMasking(int nFrequency, double dMaskingDbfs)
{
    return dMaskingDbfs + MaskingCorrectionDb(nFrequency);
}

std::optional<double> MaskingDbEm(const SessionProfile* profile, int nFrequency, double dMaskingDbfs)
{
    const std::optional<double> offset = profile != nullptr ? profile->OffsetAt(nFrequency) : std::nullopt;
    return offset ? std::optional(dMaskingDbfs + *offset) : std::nullopt;
}

double MaxMaskingDbfs(const SessionProfile* profile, int nFrequency, double dMaxDbHl)
{
    // The cap of a tone in dB HL holds for the noise in dB EM: the one call
    // to the safety rule.
    const double dCeiling = NOISE_CEILING_DBFS - MaskingCorrectionDb(nFrequency);
    const std::optional<double> offset = profile != nullptr ? profile->OffsetAt(nFrequency) : std::nullopt;
    return std::min(offset ? CTonePolicy::CapAtOffset(*offset, dMaxDbHl) : LEVEL_DBFS_MAX, dCeiling);
}
