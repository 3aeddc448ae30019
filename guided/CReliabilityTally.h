#pragma once
// Counts what tells whether the answers can be trusted: false alarms, catch
// trials, response times and the retest at 1000 Hz.
#include <vector>

#include "GuidedTypes.h"

// A retest differing by more than this is flagged; by RETEST_ASK_DB or more
// the ear should be tested again.
constexpr double RETEST_FLAG_DB = 5.0;
constexpr double RETEST_ASK_DB = 10.0;

class CReliabilityTally {
public:
    void AddCatchTrial(bool bPressed);
    void AddFalseAlarm() { ++m_nFalseAlarms; }
    void AddResponseTime(double dMs) { m_responseMs.push_back(dMs); }
    void SetRetest(int nEar, double dDifferenceDb);

    GuidedReliability Figures() const;

private:
    bool TooManyFalseAlarms() const;

    int m_nFalseAlarms = 0;
    int m_nCatchTrials = 0;
    std::vector<double> m_responseMs;
    GuidedReliability m_retest;
};
