#include "CReliabilityTally.h"

#include <algorithm>
#include <cmath>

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
    m_retest.bRetestFlag = std::fabs(dDifferenceDb) > RETEST_FLAG_DB;
    m_retest.bRetestAsk = std::fabs(dDifferenceDb) >= RETEST_ASK_DB;
}

bool CReliabilityTally::TooManyFalseAlarms() const
{
    // One slip is forgiven; beyond that, more than one false alarm per four
    // catch trials means presses that do not follow the tones.
    return m_nFalseAlarms >= 2 && m_nFalseAlarms * 4 > m_nCatchTrials;
}

GuidedReliability CReliabilityTally::Figures() const
{
    GuidedReliability figures = m_retest;
    figures.nFalseAlarms = m_nFalseAlarms;
    figures.nCatchTrials = m_nCatchTrials;
    figures.bFalseAlarmFlag = TooManyFalseAlarms();
    if (!m_responseMs.empty()) {
        std::vector<double> sorted = m_responseMs;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        figures.dMedianResponseMs = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }
    return figures;
}
