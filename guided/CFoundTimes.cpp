#include "CFoundTimes.h"

const std::vector<std::time_t>& CFoundTimes::Stamp(const std::vector<GuidedThreshold>& thresholds, std::time_t now)
{
    const std::size_t nKnown = m_times.size();
    m_times.resize(thresholds.size(), now);
    m_levels.resize(thresholds.size(), 0.0);
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        if (i >= nKnown || m_levels[i] != thresholds[i].dLevelDbfs)
            m_times[i] = now;
        m_levels[i] = thresholds[i].dLevelDbfs;
    }
    return m_times;
}

void CFoundTimes::Clear()
{
    m_times.clear();
    m_levels.clear();
}
