#pragma once
// The one table of up/down steps of the ascending method.

enum class ESearchPhase { Familiarisation, Search };

// The step in dB after a tone at the given phase was heard or missed.
double LevelStep(ESearchPhase phase, bool bHeard);
// The level kept within the guided range.
double ClampLevel(double dLevelDbfs);
