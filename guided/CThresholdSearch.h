#pragma once
// The ascending method at one ear and frequency: told whether each tone was
// heard, it says the next level and, at the end, the threshold.
#include <map>
#include <optional>
#include <vector>

#include "GuidedTypes.h"
#include "LevelRule.h"

// Where the familiarisation starts, dBFS.
constexpr double FAMILIARISATION_START_DBFS = -30.0;
// Ascents at most for one threshold.
constexpr int MAX_ASCENTS = 5;

class CThresholdSearch {
public:
    // bFamiliarise: begin with the familiarisation at FAMILIARISATION_START_DBFS;
    // otherwise the first ascent starts at dStartDbfs. No tone goes above
    // dMaxDbfs; a tone missed there is above the range at that level.
    CThresholdSearch(bool bFamiliarise, double dStartDbfs, double dMaxDbfs = GUIDED_LEVEL_MAX);

    double Level() const { return m_dLevel; }
    // From now on no tone goes above dMaxDbfs, higher or lower than before; the
    // next one comes down to it.
    void SetMax(double dMaxDbfs);
    // dPlayedDbfs: the peak the tone at Level() really had, when known.
    void Report(bool bHeard, std::optional<double> dPlayedDbfs = std::nullopt);
    bool IsDone() const { return m_bDone; }
    // Valid once IsDone.
    GuidedThreshold Result(int nEar, int nFrequency) const;

private:
    void ReportFamiliarisation(bool bHeard);
    void ReportSearch(bool bHeard);
    void CountAscent();
    void Finish(double dLevelDbfs, EThresholdFlag flag);
    int ResponsesAt(double dLevelDbfs) const;
    double Clamp(double dLevelDbfs) const { return ClampLevel(dLevelDbfs, m_dMax); }

    double m_dMax;
    ESearchPhase m_phase;
    double m_dLevel;
    bool m_bMissed;       // a tone was missed in this familiarisation or ascent
    double m_dLowestHeard; // in the familiarisation
    std::vector<double> m_ascentLevels; // where each ascent was answered
    std::map<double, double> m_played;  // level → the latest tone's played peak there
    bool m_bDone = false;
    double m_dThreshold = GUIDED_LEVEL_MAX;
    EThresholdFlag m_flag = EThresholdFlag::Ok;
};
