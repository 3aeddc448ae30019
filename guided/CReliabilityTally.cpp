#include "CReliabilityTally.h"

#include <algorithm>

#include "ReliabilityRule.h"

void CReliabilityTally::AddCatchTrial(bool bPressed)
{
    ++m_nCatchTrials;
    if (bPressed)
        ++m_nFalseAlarms;
}

void CReliabilityTally::SetRetest(int nEar, double dDifferenceDb)
{
    m_retest.nRetestEar = nEar;
    m_retest.dRetestDifferenceDb = dDifferenceDb;
    m_retest.bRetestFlag = IsRetestFlagged(dDifferenceDb);
    m_retest.bRetestAsk = IsRetestAsked(dDifferenceDb);
}

GuidedReliability CReliabilityTally::Figures() const
{
    GuidedReliability figures = m_retest;
    figures.nFalseAlarms = m_nFalseAlarms;
    figures.nCatchTrials = m_nCatchTrials;
    figures.nGapPresses = m_nGapPresses;
    figures.bFalseAlarmFlag = TooManyFalseAlarms(m_nFalseAlarms, m_nCatchTrials);
    if (!m_responseMs.empty()) {
        std::vector<double> sorted = m_responseMs;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        figures.dMedianResponseMs = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }
    return figures;
}
