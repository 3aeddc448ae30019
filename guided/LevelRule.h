#pragma once
// The one table of up/down steps of the ascending method.
#include "GuidedTypes.h"

enum class ESearchPhase { Familiarisation, Search };

// The levels a search may play, on its own scale.
struct LevelRange {
    double dMin;
    double dMax;
};

// The step in dB after a tone at the given phase was heard or missed.
double LevelStep(ESearchPhase phase, bool bHeard);
// The threshold rule: answered in more than half of the ascents that played the
// level, and at least twice: 2 of 2, 2 of 3, 3 of 4, 3 of 5; not 2 of 4 or 2 of 5.
bool MeetsThresholdRule(int nResponses, int nReached);
// The level kept within the range; the top wins when the range is empty.
double ClampLevel(double dLevel, const LevelRange& range);
