#pragma once
// Whether a threshold was measured too close to the room's noise: with a
// calibrated microphone, the noise in its band above the ambient limit for its
// hearing level; without one, the noise in its band risen by 5 dB or more
// during its trials. Shared by the summary, the results window and the PDF.
#include <optional>
#include <utility>
#include <vector>

#include "CResultSession.h"
#include "GuidedFigures.h"

bool IsNearNoise(const ThresholdNoise& noise, int nFrequency, std::optional<double> dThresholdDbHl);

// The session's guided thresholds, by (ear, Hz), measured too close to the noise.
std::vector<std::pair<int, int>> NearNoiseThresholds(const CResultSession& session);
// Trials presented again for noise over the whole test.
int NoiseRepeats(const GuidedFigures& figures);

// What the summary, the results and the PDF say when no microphone listened.
extern const char* const NOISE_NOT_CHECKED_TEXT;
