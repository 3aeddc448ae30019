#include "CThresholdSearch.h"

#include <algorithm>

CThresholdSearch::CThresholdSearch(bool bFamiliarise, double dStartDbfs, double dMaxDbfs)
    : m_dMax(std::min(dMaxDbfs, GUIDED_LEVEL_MAX)),
      m_phase(bFamiliarise ? ESearchPhase::Familiarisation : ESearchPhase::Search),
      m_dLevel(Clamp(bFamiliarise ? FAMILIARISATION_START_DBFS : dStartDbfs)),
      m_bMissed(false),
      m_dLowestHeard(GUIDED_LEVEL_MAX)
{
}

void CThresholdSearch::SetMax(double dMaxDbfs)
{
    m_dMax = std::min(dMaxDbfs, GUIDED_LEVEL_MAX);
    m_dLevel = Clamp(m_dLevel);
}

void CThresholdSearch::Report(bool bHeard, std::optional<double> dPlayedDbfs)
{
    if (m_bDone)
        return;
    if (dPlayedDbfs)
        m_played[m_dLevel] = *dPlayedDbfs;
    if (!bHeard && m_dLevel >= m_dMax) {
        Finish(m_dMax, EThresholdFlag::AboveRange);
        return;
    }
    if (m_phase == ESearchPhase::Familiarisation)
        ReportFamiliarisation(bHeard);
    else
        ReportSearch(bHeard);
}

void CThresholdSearch::ReportFamiliarisation(bool bHeard)
{
    if (bHeard)
        m_dLowestHeard = std::min(m_dLowestHeard, m_dLevel);
    // It ends at the first response after a miss, or at the bottom of the range.
    if (bHeard && (m_bMissed || m_dLevel <= GUIDED_LEVEL_MIN)) {
        m_phase = ESearchPhase::Search;
        m_bMissed = false;
        m_dLevel = Clamp(m_dLowestHeard - 10.0);
        return;
    }
    m_bMissed = m_bMissed || !bHeard;
    m_dLevel = Clamp(m_dLevel + LevelStep(m_phase, bHeard));
}

void CThresholdSearch::ReportSearch(bool bHeard)
{
    // A response counts for an ascent only after a miss in it: a tone heard at
    // once was not approached from below. At the bottom nothing lies below.
    if (bHeard && (m_bMissed || m_dLevel <= GUIDED_LEVEL_MIN)) {
        CountAscent();
        if (m_bDone)
            return;
    }
    m_bMissed = !bHeard;
    m_dLevel = Clamp(m_dLevel + LevelStep(m_phase, bHeard));
}

void CThresholdSearch::CountAscent()
{
    m_ascentLevels.push_back(m_dLevel);
    std::vector<double> sorted = m_ascentLevels;
    std::sort(sorted.begin(), sorted.end());
    // The lowest level answered in at least two ascents.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] == sorted[i - 1]) {
            Finish(sorted[i], sorted[i] <= GUIDED_LEVEL_MIN ? EThresholdFlag::BelowRange : EThresholdFlag::Ok);
            return;
        }
    }
    // Five ascents without a level answered twice: the level at or below
    // which two ascents were answered.
    if (static_cast<int>(sorted.size()) >= MAX_ASCENTS)
        Finish(sorted[1], EThresholdFlag::Ok);
}

void CThresholdSearch::Finish(double dLevelDbfs, EThresholdFlag flag)
{
    m_bDone = true;
    m_dThreshold = dLevelDbfs;
    m_flag = flag;
}

int CThresholdSearch::ResponsesAt(double dLevelDbfs) const
{
    return static_cast<int>(std::count(m_ascentLevels.begin(), m_ascentLevels.end(), dLevelDbfs));
}

GuidedThreshold CThresholdSearch::Result(int nEar, int nFrequency) const
{
    const auto played = m_played.find(m_dThreshold);
    return {nEar,
            nFrequency,
            m_dThreshold,
            m_flag,
            static_cast<int>(m_ascentLevels.size()),
            ResponsesAt(m_dThreshold),
            played != m_played.end() ? std::optional(played->second) : std::nullopt};
}
