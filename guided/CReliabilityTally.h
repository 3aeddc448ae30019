#pragma once
// Counts what tells whether the answers can be trusted: false alarms, catch
// trials, response times and the retest at 1000 Hz.
#include <vector>

#include "GuidedTypes.h"

class CReliabilityTally {
public:
    void AddCatchTrial(bool bPressed);
    void AddGapPress() { ++m_nGapPresses; }
    void AddResponseTime(double dMs) { m_responseMs.push_back(dMs); }
    void SetRetest(int nEar, double dDifferenceDb);

    GuidedReliability Figures() const;

private:
    int m_nFalseAlarms = 0;
    int m_nCatchTrials = 0;
    int m_nGapPresses = 0;
    std::vector<double> m_responseMs;
    GuidedReliability m_retest;
};
