#pragma once
// The watch during the guided test. Each trial is judged by the band at the
// tone's frequency (the tone's own neighbourhood left out), at its loudest
// before the tone and during the response window: a rise of 10 dB over the
// room check's level, or with a calibrated microphone noise over the limit for
// the level being tested, spoils it. Keeps each threshold's noise. No clock,
// thread or device: the window hands it the levels.
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "GuidedFigures.h"
#include "RoomBands.h"

class CNoiseWatch {
public:
    CNoiseWatch(const BandLevels& baseline, int nRate, std::optional<double> dMicOffsetDb);

    bool Watches(int nFrequency) const;
    // The loudest the band may be during a trial; dLevelDbHl: the level tested, when known.
    double LimitDbfs(int nFrequency, std::optional<double> dLevelDbHl) const;
    // Judges a trial and counts it for the threshold at (ear, Hz): a spoilt one
    // as a repeat, a clean one by its mean level during the response window.
    bool Spoils(int nEar, int nFrequency, std::optional<double> dLevelDbHl, double dLoudestDbfs, double dMeanDbfs);
    // A spoilt trial still waiting, its noise going on as long as another trial: one more in the row.
    void CountStillLoud() { ++m_nSpoiltInARow; }
    // Three spoilt trials in a row: the test pauses.
    bool IsPauseDue() const { return m_nSpoiltInARow >= SPOILT_IN_A_ROW; }
    void ClearRow() { m_nSpoiltInARow = 0; }

    std::optional<ThresholdNoise> NoiseOf(int nEar, int nFrequency) const;
    // A threshold measured again starts afresh (the ear's retest).
    void Forget(int nEar);

    static constexpr int SPOILT_IN_A_ROW = 3;

private:
    struct Tally {
        std::vector<double> levels;
        int nRepeats = 0;
    };

    double BaselineDbfs(int nFrequency) const;

    BandLevels m_baseline;
    int m_nRate;
    std::optional<double> m_dMicOffsetDb;
    std::map<std::pair<int, int>, Tally> m_tallies;
    int m_nSpoiltInARow = 0;
};
