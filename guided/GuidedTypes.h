#pragma once
// What the guided procedure asks to be played and what it finds. Ears count as
// in the results: 0 left, 1 right. Times are frames on the sound card's clock.
#include <cstdint>
#include <optional>

constexpr int GUIDED_EAR_LEFT = 0;
constexpr int GUIDED_EAR_RIGHT = 1;

// The range the guided levels stay in, dBFS.
constexpr double GUIDED_LEVEL_MIN = -60.0;
constexpr double GUIDED_LEVEL_MAX = 0.0;

// MaskingDilemma: the masked search found no plateau within the masking the
// output may play; its level is no threshold.
enum class EThresholdFlag { Ok, AboveRange, BelowRange, MaskingDilemma };

struct GuidedPresentation {
    int nEar;
    int nFrequency;          // Hz
    double dLevelDbfs;       // nothing is played when bCatch
    bool bCatch;             // a silent trial: any response to it is a false alarm
    std::int64_t nStartFrame; // planned; the caller reports the actual one
    std::int64_t nLengthFrames;
    // In a masked search: the noise in the other ear, as the tone level it
    // just masks there (dBFS of a tone; see MaskingLevel for the noise's own).
    std::optional<double> dMaskingDbfs{};
};

struct GuidedThreshold {
    int nEar;
    int nFrequency;
    double dLevelDbfs;
    EThresholdFlag flag;
    int nAscents;   // ascents run for this threshold
    int nResponses; // of them, responses at the threshold's level
    // The peak the engine played for the latest tone at that level, when told.
    std::optional<double> dPlayedDbfs;
    // The ears differed enough for the other one to have heard the tone.
    bool bMaskingNeeded = false;
    // Found with masking noise of this level in the other ear (as dMaskingDbfs).
    std::optional<double> dMaskingDbfs{};
};

struct GuidedReliability {
    int nFalseAlarms = 0;
    int nCatchTrials = 0;
    std::optional<double> dMedianResponseMs;
    std::optional<double> dRetestDifferenceDb; // retest − first, at 1000 Hz
    int nRetestEar = GUIDED_EAR_RIGHT;
    bool bFalseAlarmFlag = false; // too many false alarms
    bool bRetestFlag = false;     // retest differs by more than 5 dB
    bool bRetestAsk = false;      // by 10 dB or more: that ear should be tested again

    bool IsReliable() const { return !bFalseAlarmFlag && !bRetestFlag; }
};
