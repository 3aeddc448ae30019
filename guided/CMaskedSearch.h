#pragma once
// The plateau method (Hood 1960) at one ear and frequency: noise in the
// other ear from 10 dB above that ear's threshold, the threshold searched by
// the ascending method at each masking level, the masking then raised by
// 10 dB while the threshold follows it and by 5 dB once it stays. A
// threshold that stays within 5 dB over three masking steps is the masked
// threshold; no plateau within the masking allowed is a masking dilemma.
// Levels are dBFS of a tone; the masking is the tone level it just masks.
#include <optional>
#include <vector>

#include "CThresholdSearch.h"
#include "GuidedTypes.h"

constexpr double MASKING_START_ABOVE_DB = 10.0;
constexpr double MASKING_STEP_DB = 10.0;
constexpr double MASKING_PLATEAU_STEP_DB = 5.0;
constexpr double PLATEAU_WIDTH_DB = 5.0;
constexpr int PLATEAU_STEPS = 3;
// Masking levels at most before the search gives up: the plateau's limit.
constexpr int MAX_MASKING_LEVELS = 8;

class CMaskedSearch {
public:
    // dBetterDbfs: the other ear's threshold; dUnmaskedDbfs: this ear's,
    // found without masking. No tone above dMaxDbfs, no masking above
    // dMaxMaskingDbfs.
    CMaskedSearch(double dBetterDbfs, double dUnmaskedDbfs, double dMaxDbfs, double dMaxMaskingDbfs);

    double Level() const { return m_search->Level(); }
    double MaskingLevel() const { return m_dMasking; }
    // From now on no tone above dMaxDbfs and no masking above dMaxMaskingDbfs.
    void LowerMax(double dMaxDbfs, double dMaxMaskingDbfs);
    void Report(bool bHeard, std::optional<double> dPlayedDbfs = std::nullopt);
    bool IsDone() const { return m_bDone; }
    // Valid once IsDone; its dMaskingDbfs is the masking it was found with.
    GuidedThreshold Result(int nEar, int nFrequency) const;

private:
    struct Step {
        double dMasking;
        GuidedThreshold threshold;
    };

    void StartStep(double dStartDbfs);
    void EndStep();
    void Finish(GuidedThreshold threshold, double dMasking);

    double m_dMax;
    double m_dMaxMasking;
    double m_dMasking;
    double m_dPrevious; // the threshold before the current masking step
    std::optional<CThresholdSearch> m_search;
    std::vector<Step> m_steps;
    std::size_t m_nPlateauStart = 0; // the step where the threshold last moved
    bool m_bDone = false;
    GuidedThreshold m_result{};
};
