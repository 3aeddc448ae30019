#pragma once
// The offsets of a profile from what was measured: dB HL = level_dbfs + offset.
#include <optional>
#include <vector>

#include "CResultSession.h"
#include "CalibrationProfile.h"

// The steady tone the sound level meter measures.
constexpr double CALIBRATION_TONE_DBFS = -20.0;

// offset(f) = (SPL − CALIBRATION_TONE_DBFS) − RETSPL(f), for every measured
// frequency the reference table holds.
FrequencyTable SplOffsets(const FrequencyTable& measuredSpl);
// Only 1000 Hz measured: a flat earphone response is assumed, the same SPL at
// every frequency of the reference table.
FrequencyTable SplOffsetsFrom1000(double dSpl1000);

// A profile without 6000 Hz (biological profiles, older files) has it estimated
// on a logarithmic frequency scale between 4000 and 8000 Hz; nothing without both.
constexpr int ESTIMATED_FREQUENCY = 6000;
std::optional<double> EstimatedOffset6000(const FrequencyTable& offsets);

// A normal-hearing listener's thresholds in dBFS: per frequency the mean of the
// ears measured within range.
FrequencyTable ListenerThresholds(const CResultSession& session);
// offset(f) = −threshold(f), averaged over the listeners who have f.
FrequencyTable BiologicalOffsets(const std::vector<FrequencyTable>& listeners);
