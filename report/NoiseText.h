#pragma once
// What a guided session says of the room's noise: whether it was watched, the
// trials presented again for it, and the thresholds measured too close to it.
#include <string>
#include <vector>

#include "CResultSession.h"

// Nothing for a session without a guided test.
std::vector<std::string> NoiseLines(const CResultSession& session);
