#pragma once
// What a session keeps of a guided test beyond its thresholds: how far its
// answers can be trusted, and how each guided threshold was reached.
#include <map>
#include <optional>
#include <utility>

struct GuidedCounts {
    int nAscents;
    int nResponses; // ascents answered at the threshold's level

    bool operator==(const GuidedCounts&) const = default;
};

struct GuidedFigures {
    int nFalseAlarms = 0;
    int nCatchTrials = 0;
    int nGapPresses = 0; // presses in gaps outside every response window, one per gap
    std::optional<double> dMedianResponseMs;
    // The 1000 Hz retest: the ear and retest − first in dB, once it was run.
    std::optional<std::pair<int, double>> retest;
    bool bFalseAlarmFlag = false;
    bool bRetestFlag = false;
    bool bRetestAsk = false;
    // By (ear, Hz).
    std::map<std::pair<int, int>, GuidedCounts> counts;

    bool IsReliable() const { return !bFalseAlarmFlag && !bRetestFlag; }
    bool operator==(const GuidedFigures&) const = default;
};
