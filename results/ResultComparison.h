#pragma once
// What a session says as a whole, and how it compares with an earlier one.
// Levels here are relative dB (level_db); out-of-range results count at the end
// of the range they left.
#include <optional>
#include <vector>

#include "CResultSession.h"

// Mean over 500, 1000, 2000 and 4000 Hz; nothing unless all four exist.
std::optional<double> FourFrequencyAverage(const CResultSession& session, int nEar);

// current − baseline, for every channel that both sessions hold; positive is worse.
struct LevelDifference {
    int nEar;
    int nFrequency;
    double dDifference;
};
std::vector<LevelDifference> Differences(const CResultSession& current, const CResultSession& baseline);

// Worsening thresholds of a significant shift.
constexpr double SHIFT_AVERAGE_DB = 10.0; // mean over 2000, 3000 and 4000 Hz, either ear
constexpr double SHIFT_SINGLE_DB = 15.0;  // any single frequency

struct ShiftFlags {
    bool bAverage; // the 2000–4000 Hz mean worsened by SHIFT_AVERAGE_DB or more in an ear
    bool bSingle;  // one frequency worsened by SHIFT_SINGLE_DB or more
    bool Significant() const { return bAverage || bSingle; }
};
ShiftFlags FindShift(const CResultSession& current, const CResultSession& baseline);

// Levels are relative to the output and its rate: another output or sample rate
// makes a comparison meaningless.
bool IsComparable(const SessionInfo& current, const SessionInfo& baseline);
