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
// The threshold rule: answered in at least half of the ascents that played the
// level, and at least twice.
bool MeetsThresholdRule(int nResponses, int nReached);
// The level kept within the range; the top wins when the range is empty.
double ClampLevel(double dLevel, const LevelRange& range);
