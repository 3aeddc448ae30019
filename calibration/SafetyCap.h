#pragma once
// The loudest tones a profile allows. Without a profile, or at a frequency the
// profile does not cover, nothing changes: levels are relative there.
#include "SessionProfile.h"

// No tone above this hearing level is ever played with a profile.
constexpr double MAX_LEVEL_DB_HL = 100.0;
// The first tone above this hearing level in a session needs a confirmation.
constexpr double CONFIRM_LEVEL_DB_HL = 80.0;

// The highest dBFS a tone may have at the frequency: at dMaxDbHl.
double CapDbfs(const SessionProfile* profile, int nFrequency, double dMaxDbHl = MAX_LEVEL_DB_HL);
// True when a tone at this dBFS lies above CONFIRM_LEVEL_DB_HL.
bool NeedsConfirmation(const SessionProfile* profile, int nFrequency, double dLevelDbfs);
