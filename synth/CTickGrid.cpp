#include "CTickGrid.h"

#include <algorithm>
#include <limits>

namespace {
// A grid whose ticks land less than this far ahead of the play position risks
// late gate changes; one that lands this much further ahead than it should
// has fallen behind the card's clock.
constexpr std::int64_t kTooCloseMs = 20;
constexpr std::int64_t kTooFarMs = 60;
}

void CTickGrid::Begin(std::uint32_t nOrigin, int nIntervalMs, int nSampleRate, std::int32_t nLead)
{
    m_nOrigin = nOrigin;
    m_nIntervalMs = nIntervalMs;
    m_nSampleRate = nSampleRate;
    m_nLead = nLead;
    m_nShift = 0;
    m_nBestLead = std::numeric_limits<std::int32_t>::min();
    m_nObserved = 0;
}

std::int32_t CTickGrid::MaxStepBack() const
{
    // A step back shortens the phase under way by as much: after a stall of the
    // card (a sink waking from suspend) the grid can lie whole intervals ahead,
    // and catching up at once would put two ticks on one frame and leave a
    // burst of no length. A quarter of an interval per window keeps every phase
    // at least three quarters long; the ticks meanwhile only lie further ahead.
    return static_cast<std::int32_t>(m_nIntervalMs * m_nSampleRate / 4000);
}

std::uint32_t CTickGrid::Frame(std::int64_t k) const
{
    // Each frame from the origin, never from the previous tick, so a period
    // that is not a whole number of frames does not drift.
    const std::int64_t nOffset = k * m_nIntervalMs * m_nSampleRate / 1000;
    return m_nOrigin + static_cast<std::uint32_t>(m_nShift) + static_cast<std::uint32_t>(nOffset);
}

void CTickGrid::Observe(std::int64_t k, std::uint32_t nPlayed)
{
    const auto nLead = static_cast<std::int32_t>(Frame(k) - nPlayed);
    m_nBestLead = std::max(m_nBestLead, nLead);
    if (++m_nObserved < kWindow)
        return;
    const auto nTooClose = static_cast<std::int32_t>(kTooCloseMs * m_nSampleRate / 1000);
    const auto nTooFar = static_cast<std::int32_t>(kTooFarMs * m_nSampleRate / 1000);
    if (m_nBestLead < m_nLead - nTooClose || m_nBestLead > m_nLead + nTooFar)
        m_nShift += std::max(m_nLead - m_nBestLead, -MaxStepBack());
    m_nBestLead = std::numeric_limits<std::int32_t>::min();
    m_nObserved = 0;
}
