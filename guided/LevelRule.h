#pragma once
// The one table of up/down steps of the ascending method.
#include "GuidedTypes.h"

enum class ESearchPhase { Familiarisation, Search };

// The step in dB after a tone at the given phase was heard or missed.
double LevelStep(ESearchPhase phase, bool bHeard);
// The level kept within the guided range, and never above dMaxDbfs.
double ClampLevel(double dLevelDbfs, double dMaxDbfs = GUIDED_LEVEL_MAX);
