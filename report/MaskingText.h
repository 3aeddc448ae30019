#pragma once
// The sentences about masking and one-sided results: the masking each masked
// threshold was found with, the possible shadows and the dilemmas, and the
// self-test advice when the ears differ or one has suddenly dropped.
#include <string>
#include <vector>

#include "CResultSession.h"

// One line each for the masked thresholds, the possible shadows and the
// dilemmas that the session holds; none without them.
std::vector<std::string> MaskingLines(const CResultSession& session);
// A sudden drop against the baseline first, then an asymmetry; baseline may be null.
std::vector<std::string> OneSidedAdvice(const CResultSession& current, const CResultSession* baseline);
