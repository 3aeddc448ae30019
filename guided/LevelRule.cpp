#include "LevelRule.h"

#include <algorithm>

namespace {

struct StepRow {
    ESearchPhase phase;
    double dAfterResponse;
    double dAfterMiss;
};

// Familiarisation: down 20 dB, up 10 dB. Search: down 10 dB, up 5 dB.
constexpr StepRow STEP_TABLE[] = {
    {ESearchPhase::Familiarisation, -20.0, +10.0},
    {ESearchPhase::Search, -10.0, +5.0},
};

} // namespace

double LevelStep(ESearchPhase phase, bool bHeard)
{
    for (const StepRow& row : STEP_TABLE) {
        if (row.phase == phase)
            return bHeard ? row.dAfterResponse : row.dAfterMiss;
    }
    return 0.0;
}

bool MeetsThresholdRule(int nResponses, int nReached)
{
    return nResponses >= 2 && 2 * nResponses > nReached;
}

double ClampLevel(double dLevel, const LevelRange& range)
{
    // The cap wins over the bottom: a loud output may leave no room below it.
    return std::min(std::max(dLevel, range.dMin), range.dMax);
}
