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

double ClampLevel(double dLevelDbfs, double dMaxDbfs)
{
    // The cap wins over the bottom: a loud output may leave no room below it.
    return std::min(std::max(dLevelDbfs, GUIDED_LEVEL_MIN), std::min(dMaxDbfs, GUIDED_LEVEL_MAX));
}
