#pragma once
// What a session says as a whole, and how it compares with an earlier one.
// Levels here are relative dB (level_db); out-of-range results count at the end
// of the range they left.
#include <map>
#include <optional>
#include <utility>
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

// Levels in one scale by (ear, Hz): relative dB, or dB HL when both sessions have one.
using ChannelLevels = std::map<std::pair<int, int>, double>;
ChannelLevels RelativeLevels(const CResultSession& session);
std::vector<LevelDifference> Differences(const ChannelLevels& current, const ChannelLevels& baseline);

// Worsening thresholds of a significant shift.
constexpr double SHIFT_AVERAGE_DB = 10.0; // mean over 2000, 3000 and 4000 Hz, either ear
constexpr double SHIFT_SINGLE_DB = 15.0;  // any single frequency

// One rule that fired: in an ear, the 2000–4000 Hz mean worsened by
// SHIFT_AVERAGE_DB or more (nFrequency 0), or one frequency by SHIFT_SINGLE_DB or more.
struct ShiftFinding {
    int nEar;
    int nFrequency;
    double dShift; // dB, one decimal
};
// Right ear first, each ear's mean before its single frequencies; empty when
// no rule fired.
std::vector<ShiftFinding> FindShifts(const CResultSession& current, const CResultSession& baseline);
std::vector<ShiftFinding> FindShifts(const ChannelLevels& current, const ChannelLevels& baseline);

// Levels are relative to the output, its rate and its volume: a baseline that
// differs in any of them cannot be compared.
enum class EIncomparable { SampleRate, Output, Volume };
// Empty when the baseline can be compared. A volume not recorded on either
// side, or muted on one side only, counts as another volume.
std::vector<EIncomparable> IncomparableReasons(const SessionInfo& current, const SessionInfo& baseline);
bool IsComparable(const SessionInfo& current, const SessionInfo& baseline);
