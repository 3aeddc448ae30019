#pragma once
// A listener made of numbers, for tests and benchmarks: a threshold per ear
// and frequency, a psychometric slope, a chance of pressing in silence and a
// reaction time. It drives a guided procedure from start to end faster than
// real time.
#include <cstdint>
#include <map>
#include <random>
#include <utility>

class CGuidedProcedure;
struct GuidedPresentation;

struct ListenerProfile {
    std::map<std::pair<int, int>, double> thresholds; // (ear, Hz) → dBFS heard half the time
    double dSlopeDb = 1.0;         // logistic spread: heard 73% of the time this far above
    double dFalseAlarmChance = 0.0; // per silent gap or catch trial
    double dGuessChance = -1.0;     // ≥ 0: tones are answered at this chance, whatever their level
    double dReactionMs = 350.0;
    double dReactionSpreadMs = 60.0;
    double dShiftAfterSeconds = -1.0; // ≥ 0: every threshold moves by dShiftDb from then on
    double dShiftDb = 0.0;
    // ≥ 0: a tone also reaches the other ear this much weaker, and the
    // masking noise this ear; a noise of masking level M in an ear lifts its
    // threshold to M.
    double dInterauralAttenuationDb = -1.0;
};

class CSimulatedListener {
public:
    CSimulatedListener(ListenerProfile profile, int nSampleRate, std::uint32_t nSeed);

    // Runs the procedure to its end.
    void Run(CGuidedProcedure& procedure);

private:
    void Present(CGuidedProcedure& procedure, const GuidedPresentation& presentation);
    bool Hears(const GuidedPresentation& presentation, std::int64_t nFrame);
    double ChanceHeard(double dAboveDb) const;
    double Threshold(int nEar, int nFrequency, std::int64_t nFrame) const;
    bool Chance(double dProbability);
    std::int64_t Frames(double dMs) const;

    ListenerProfile m_profile;
    int m_nSampleRate;
    std::mt19937 m_rng;
    std::int64_t m_nNow = 0;
};
