#include "CThresholdSearch.h"

#include <algorithm>

CThresholdSearch::CThresholdSearch(bool bFamiliarise, double dStart, GuidedScale scale)
    : m_scale(scale),
      m_phase(bFamiliarise ? ESearchPhase::Familiarisation : ESearchPhase::Search),
      m_dLevel(Clamp(GridFloor(bFamiliarise ? m_scale.dFamiliarise : dStart))),
      m_dLowestHeard(m_scale.range.dMax),
      m_dThreshold(m_scale.range.dMax)
{
}

void CThresholdSearch::SetMax(double dMaxDbfs)
{
    // The top follows the cap both ways; 0 dBFS bounds it on every grid.
    m_scale.range.dMax = GridFloor(m_scale.LevelOf(std::min(dMaxDbfs, GUIDED_LEVEL_MAX)));
    m_dLevel = Clamp(m_dLevel);
}

void CThresholdSearch::Report(bool bHeard, std::optional<double> dPlayedDbfs)
{
    if (m_bDone)
        return;
    if (dPlayedDbfs)
        m_played[m_dLevel] = *dPlayedDbfs;
    if (m_phase == ESearchPhase::Familiarisation)
        ReportFamiliarisation(bHeard);
    else
        ReportSearch(bHeard);
}

void CThresholdSearch::ReportFamiliarisation(bool bHeard)
{
    if (!bHeard && m_dLevel >= m_scale.range.dMax) {
        // Not heard even at the top: that counts as an ascent missed there.
        m_phase = ESearchPhase::Search;
        m_ascent = {m_dLevel};
        EndAscent(std::nullopt);
        return;
    }
    if (bHeard)
        m_dLowestHeard = std::min(m_dLowestHeard, m_dLevel);
    // It ends at the first response after a miss, or at the bottom of the range.
    if (bHeard && (m_bMissed || m_dLevel <= m_scale.range.dMin)) {
        m_phase = ESearchPhase::Search;
        StartAscent(m_dLowestHeard - 10.0);
        return;
    }
    m_bMissed = m_bMissed || !bHeard;
    m_dLevel = Clamp(m_dLevel + LevelStep(m_phase, bHeard));
}

void CThresholdSearch::ReportSearch(bool bHeard)
{
    // A response counts for an ascent only after a miss in it: a tone heard at
    // once was not approached from below. At the bottom nothing lies below.
    const bool bAtBottom = m_dLevel <= m_scale.range.dMin;
    if (bHeard && !m_bMissed && !bAtBottom) {
        m_ascent.clear();
        m_dLevel = Clamp(m_dLevel + LevelStep(m_phase, true));
        return;
    }
    m_ascent.push_back(m_dLevel);
    if (bHeard)
        EndAscent(m_dLevel);
    else if (m_dLevel >= m_scale.range.dMax)
        EndAscent(std::nullopt);
    else {
        m_bMissed = true;
        m_dLevel = Clamp(m_dLevel + LevelStep(m_phase, false));
    }
}

// dAnswered: where the ascent was answered; nothing when it was missed up to the top.
void CThresholdSearch::EndAscent(std::optional<double> dAnswered)
{
    std::sort(m_ascent.begin(), m_ascent.end());
    m_ascent.erase(std::unique(m_ascent.begin(), m_ascent.end()), m_ascent.end());
    for (double dLevel : m_ascent)
        ++m_counts[dLevel].nReached;
    if (dAnswered)
        ++m_counts[*dAnswered].nResponses;
    else
        ++m_nTopMisses;
    ++m_nAscents;
    if (const std::optional<double> dThreshold = LevelMeetingTheRule())
        Finish(*dThreshold, *dThreshold <= m_scale.range.dMin ? EThresholdFlag::BelowRange : EThresholdFlag::Ok);
    else if (m_nTopMisses >= TOP_MISSES_ABOVE_RANGE)
        Finish(m_scale.range.dMax, EThresholdFlag::AboveRange);
    else if (m_nAscents >= MAX_ASCENTS)
        Finish(LowestAnswered().value_or(m_scale.range.dMax), EThresholdFlag::Unreliable);
    else
        StartAscent(dAnswered.value_or(m_scale.range.dMax) - 10.0);
}

// The lowest level that meets the rule, looked for after every ascent.
std::optional<double> CThresholdSearch::LevelMeetingTheRule() const
{
    for (const auto& [dLevel, count] : m_counts) {
        if (MeetsThresholdRule(count.nResponses, count.nReached))
            return dLevel;
    }
    return std::nullopt;
}

void CThresholdSearch::StartAscent(double dLevel)
{
    m_ascent.clear();
    m_bMissed = false;
    m_dLevel = Clamp(dLevel);
}

void CThresholdSearch::Finish(double dLevel, EThresholdFlag flag)
{
    m_bDone = true;
    m_dThreshold = dLevel;
    m_flag = flag;
}

int CThresholdSearch::ResponsesAt(double dLevel) const
{
    const auto it = m_counts.find(dLevel);
    return it != m_counts.end() ? it->second.nResponses : 0;
}

std::optional<double> CThresholdSearch::LowestAnswered() const
{
    for (const auto& [dLevel, count] : m_counts) {
        if (count.nResponses > 0)
            return dLevel;
    }
    return std::nullopt;
}

GuidedThreshold CThresholdSearch::Result(int nEar, int nFrequency) const
{
    const auto played = m_played.find(m_dThreshold);
    return {nEar,
            nFrequency,
            m_scale.Dbfs(m_dThreshold),
            m_flag,
            m_nAscents,
            ResponsesAt(m_dThreshold),
            played != m_played.end() ? std::optional(played->second) : std::nullopt};
}
