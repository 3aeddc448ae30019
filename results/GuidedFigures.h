#pragma once
// What a session keeps of a guided test beyond its thresholds: how far its
// answers can be trusted, and how each guided threshold was reached.
#include <map>
#include <optional>
#include <utility>

// The room's noise while a threshold was measured, in the band watched at its frequency.
struct ThresholdNoise {
    double dMedianDbfs = 0.0; // median over its scored trials, in the microphone's dBFS
    double dRiseDb = 0.0;     // that median above the level at the test's start
    std::optional<double> dMedianDbSpl; // with a calibrated microphone
    int nRepeats = 0;                   // trials presented again for noise

    bool operator==(const ThresholdNoise&) const = default;
};

struct GuidedCounts {
    int nAscents;
    int nResponses; // ascents answered at the threshold's level
    std::optional<ThresholdNoise> noise{}; // none when the room was not listened to

    bool operator==(const GuidedCounts&) const = default;
};

struct GuidedFigures {
    int nFalseAlarms = 0;
    int nCatchTrials = 0;
    std::optional<double> dMedianResponseMs;
    // The 1000 Hz retest: the ear and retest − first in dB, once it was run.
    std::optional<std::pair<int, double>> retest;
    bool bFalseAlarmFlag = false;
    bool bRetestFlag = false;
    bool bRetestAsk = false;
    // Whether a microphone listened to the room during the test.
    bool bNoiseWatched = false;
    // By (ear, Hz).
    std::map<std::pair<int, int>, GuidedCounts> counts;

    bool IsReliable() const { return !bFalseAlarmFlag && !bRetestFlag; }
    bool operator==(const GuidedFigures&) const = default;
};
