#include "OutputRange.h"

#include "CTonePolicy.h"

std::optional<LevelBand> OutputBand(const SessionProfile& profile, int nFrequency)
{
    const std::optional<double> offset = profile.OffsetAt(nFrequency);
    if (!offset)
        return std::nullopt;
    return LevelBand{QUIETEST_DBFS + *offset, CTonePolicy::CapAtOffset(*offset) + *offset};
}

ERangeAdvice RangeAdvice(const SessionProfile& profile)
{
    const std::optional<LevelBand> band = OutputBand(profile, RANGE_CHECK_FREQUENCY);
    if (!band)
        return ERangeAdvice::Enough;
    if (band->dLow > NEEDED_LOW_DB_HL)
        return ERangeAdvice::VolumeDown;
    if (band->dHigh < NEEDED_HIGH_DB_HL)
        return ERangeAdvice::VolumeUp;
    return ERangeAdvice::Enough;
}
