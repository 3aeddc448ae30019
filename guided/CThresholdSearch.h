#pragma once
// The ascending method at one ear and frequency: told whether each tone was
// heard, it says the next level and, at the end, the threshold. Levels are on
// the frequency's scale (dB HL or dBFS), on its 5 dB grid.
#include <map>
#include <optional>
#include <vector>

#include "GuidedScale.h"
#include "GuidedTypes.h"

// Ascents at most for one threshold.
constexpr int MAX_ASCENTS = 5;
// Ascents missed at the top before the threshold is above the range.
constexpr int TOP_MISSES_ABOVE_RANGE = 2;

class CThresholdSearch {
public:
    // bFamiliarise: begin with the familiarisation at the scale's start;
    // otherwise the first ascent starts at dStart (on the scale).
    CThresholdSearch(bool bFamiliarise, double dStart, GuidedScale scale);

    double Level() const { return m_dLevel; }
    double LevelDbfs() const { return m_scale.Dbfs(m_dLevel); }
    // From now on no tone goes above dMaxDbfs, higher or lower than before; the
    // next one comes down to it.
    void SetMax(double dMaxDbfs);
    // dPlayedDbfs: the peak the tone at Level() really had, when known.
    void Report(bool bHeard, std::optional<double> dPlayedDbfs = std::nullopt);
    bool IsDone() const { return m_bDone; }
    // Done after five ascents with no level meeting the rule.
    bool IsFailed() const { return m_bDone && m_flag == EThresholdFlag::Unreliable; }
    // Valid once IsDone.
    GuidedThreshold Result(int nEar, int nFrequency) const;

private:
    struct LevelCount {
        int nReached = 0;   // ascents that played this level
        int nResponses = 0; // ascents answered at it
    };

    void ReportFamiliarisation(bool bHeard);
    void ReportSearch(bool bHeard);
    void EndAscent(std::optional<double> dAnswered);
    std::optional<double> LevelMeetingTheRule() const;
    void StartAscent(double dLevel);
    void Finish(double dLevel, EThresholdFlag flag);
    int ResponsesAt(double dLevel) const;
    std::optional<double> LowestAnswered() const;
    double Clamp(double dLevel) const { return ClampLevel(dLevel, m_scale.range); }

    GuidedScale m_scale;
    ESearchPhase m_phase;
    double m_dLevel;
    bool m_bMissed = false;  // a tone was missed in this familiarisation or ascent
    double m_dLowestHeard;    // in the familiarisation
    std::vector<double> m_ascent;          // the current ascent's levels, from its first miss
    std::map<double, LevelCount> m_counts; // by level, over the ascents run
    int m_nAscents = 0;
    int m_nTopMisses = 0;
    std::map<double, double> m_played; // level → the latest tone's played peak there
    bool m_bDone = false;
    double m_dThreshold;
    EThresholdFlag m_flag = EThresholdFlag::Ok;
};
