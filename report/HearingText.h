#pragma once
// What the hearing levels of a session mean, in plain Japanese: under a
// profile each ear's averages, grade, screening and the noise guideline's
// management grade, and for each ear a verdict with its next step; without a
// profile, how to get one.
#include <string>
#include <vector>

#include "CResultSession.h"

// Empty without a profile: levels are relative then.
std::vector<std::string> HearingLines(const CResultSession& session);
// One line per ear that has results, then what such a self-test is; empty for
// a session without results.
std::vector<std::string> EarVerdicts(const CResultSession& session);
