#include "CMaskedSearch.h"

#include <algorithm>
#include <cmath>

CMaskedSearch::CMaskedSearch(double dBetterDbfs, double dUnmaskedDbfs, double dMaxDbfs, double dMaxMaskingDbfs)
    : m_dMax(dMaxDbfs),
      m_dMaxMasking(dMaxMaskingDbfs),
      m_dMasking(std::min(dBetterDbfs + MASKING_START_ABOVE_DB, dMaxMaskingDbfs)),
      m_dPrevious(dUnmaskedDbfs)
{
    StartStep(dUnmaskedDbfs - 10.0);
}

void CMaskedSearch::StartStep(double dStartDbfs)
{
    // Each step's first ascent starts below the last threshold, unheard.
    m_search.emplace(false, ClampLevel(dStartDbfs, m_dMax), m_dMax);
}

void CMaskedSearch::LowerMax(double dMaxDbfs, double dMaxMaskingDbfs)
{
    m_dMax = std::min(m_dMax, dMaxDbfs);
    m_search->SetMax(m_dMax);
    m_dMaxMasking = std::min(m_dMaxMasking, dMaxMaskingDbfs);
    m_dMasking = std::min(m_dMasking, m_dMaxMasking);
}

void CMaskedSearch::Report(bool bHeard, std::optional<double> dPlayedDbfs)
{
    if (m_bDone)
        return;
    m_search->Report(bHeard, dPlayedDbfs);
    if (m_search->IsDone())
        EndStep();
}

void CMaskedSearch::EndStep()
{
    const GuidedThreshold threshold = m_search->Result(0, 0);
    // Not heard at the top even with the noise: beyond the range, masked.
    if (threshold.flag == EThresholdFlag::AboveRange) {
        Finish(threshold, m_dMasking);
        return;
    }
    m_steps.push_back({m_dMasking, threshold});
    const double dLevel = threshold.dLevelDbfs;
    if (std::fabs(dLevel - m_steps[m_nPlateauStart].threshold.dLevelDbfs) > PLATEAU_WIDTH_DB)
        m_nPlateauStart = m_steps.size() - 1;
    // The plateau's threshold is its last: the one found with the most
    // masking short of moving it, never an under-masked step at its start.
    if (static_cast<int>(m_steps.size() - 1 - m_nPlateauStart) >= PLATEAU_STEPS) {
        Finish(threshold, m_dMasking);
        return;
    }
    // The threshold still follows the noise, or the masking may go no higher.
    if (static_cast<int>(m_steps.size()) >= MAX_MASKING_LEVELS || m_dMasking >= m_dMaxMasking) {
        GuidedThreshold dilemma = threshold;
        dilemma.flag = EThresholdFlag::MaskingDilemma;
        Finish(dilemma, m_dMasking);
        return;
    }
    const bool bStayed = std::fabs(dLevel - m_dPrevious) <= PLATEAU_WIDTH_DB;
    m_dMasking = std::min(m_dMasking + (bStayed ? MASKING_PLATEAU_STEP_DB : MASKING_STEP_DB), m_dMaxMasking);
    m_dPrevious = dLevel;
    StartStep(dLevel - 10.0);
}

void CMaskedSearch::Finish(GuidedThreshold threshold, double dMasking)
{
    m_bDone = true;
    m_result = threshold;
    m_result.bMaskingNeeded = true;
    m_result.dMaskingDbfs = dMasking;
}

GuidedThreshold CMaskedSearch::Result(int nEar, int nFrequency) const
{
    GuidedThreshold result = m_result;
    result.nEar = nEar;
    result.nFrequency = nFrequency;
    return result;
}
