#include "SafetyCap.h"

#include <algorithm>

#include "ResultRecord.h"

double CapDbfs(const SessionProfile* profile, int nFrequency, double dMaxDbHl)
{
    const std::optional<double> offset = profile != nullptr ? profile->OffsetAt(nFrequency) : std::nullopt;
    if (!offset)
        return LEVEL_DBFS_MAX;
    return std::min(LEVEL_DBFS_MAX, dMaxDbHl - *offset);
}

bool NeedsConfirmation(const SessionProfile* profile, int nFrequency, double dLevelDbfs)
{
    const std::optional<double> offset = profile != nullptr ? profile->OffsetAt(nFrequency) : std::nullopt;
    return offset && dLevelDbfs + *offset > CONFIRM_LEVEL_DB_HL;
}
