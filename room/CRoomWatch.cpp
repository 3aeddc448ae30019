#include "CRoomWatch.h"

#include <algorithm>

namespace {

constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;
// The silent time before a tone that is looked at: inside every gap, after the
// last response window.
constexpr std::int64_t BEFORE_NS = NS_PER_SECOND;
// The band counts as fallen back when it has stayed below its limit this long.
constexpr std::int64_t QUIET_NS = 600'000'000;
// Noise that goes on this long while a trial waits counts as one more spoilt
// trial: about a tone, its response window and a gap.
constexpr std::int64_t TRIAL_NS = 4 * NS_PER_SECOND;
// A microphone this far behind the card is not waited for: the trial goes unjudged.
constexpr std::int64_t LAG_LIMIT_NS = 1'500'000'000;

} // namespace

CRoomWatch::CRoomWatch(const BandLevels& baseline, int nMicrophoneRate, std::optional<double> dMicOffsetDb,
                       FrequencyTable hearingOffsets)
    : m_watch(baseline, nMicrophoneRate, dMicOffsetDb), m_hearingOffsets(std::move(hearingOffsets))
{
}

CRoomWatch::EStep CRoomWatch::Step(const CBandHistory& history, CGuidedProcedure& procedure,
                                   std::int64_t nPositionFrame, int nOutputRate, std::int64_t nNowNs)
{
    if (!m_quiet)
        return Judge(history, procedure, nPositionFrame, nOutputRate, nNowNs);
    if (IsQuietAgain(history, nNowNs)) {
        m_quiet.reset();
        procedure.Resume(nPositionFrame); // a fresh gap from now
        return EStep::Go;
    }
    if (nNowNs - m_quiet->nSinceNs < TRIAL_NS)
        return EStep::Hold;
    m_quiet->nSinceNs = nNowNs;
    m_watch.CountStillLoud();
    return PauseIfDue(EStep::Hold);
}

CRoomWatch::EStep CRoomWatch::PauseIfDue(EStep otherwise)
{
    if (!m_watch.IsPauseDue())
        return otherwise;
    m_watch.ClearRow();
    return EStep::Pause;
}

CRoomWatch::EStep CRoomWatch::Judge(const CBandHistory& history, CGuidedProcedure& procedure,
                                    std::int64_t nPositionFrame, int nOutputRate, std::int64_t nNowNs)
{
    const GuidedPresentation* p = procedure.Current();
    if (p == nullptr || nPositionFrame < procedure.WindowEnd(*p) || !m_watch.Watches(p->nFrequency))
        return EStep::Go;
    // The card's frames on the steady clock, by where the card is now.
    const auto ToNs = [&](std::int64_t nFrame) { return nNowNs + (nFrame - nPositionFrame) * NS_PER_SECOND / nOutputRate; };
    const std::int64_t nStartNs = ToNs(p->nStartFrame);
    const std::int64_t nEndNs = ToNs(procedure.WindowEnd(*p));
    if (history.LatestEndNs() < nEndNs && nNowNs - nEndNs < LAG_LIMIT_NS)
        return EStep::Hold;
    const std::optional<BandLevels> during = history.Mean(nStartNs, nEndNs);
    if (!during)
        return EStep::Go;
    const auto w = static_cast<std::size_t>(WatchIndexOf(p->nFrequency));
    double dLoudest = during->watchLoudestDbfs[w];
    if (const std::optional<BandLevels> before = history.Mean(nStartNs - BEFORE_NS, nStartNs))
        dLoudest = std::max(dLoudest, before->watchLoudestDbfs[w]);
    const std::optional<double> dLevelDbHl = HearingLevel(*p);
    if (!m_watch.Spoils(p->nEar, p->nFrequency, dLevelDbHl, dLoudest, during->watchDbfs[w]))
        return EStep::Go;
    m_quiet = Quiet{p->nFrequency, m_watch.LimitDbfs(p->nFrequency, dLevelDbHl), nNowNs};
    procedure.Repeat(nPositionFrame);
    return PauseIfDue(EStep::Repeated);
}

bool CRoomWatch::IsQuietAgain(const CBandHistory& history, std::int64_t nNowNs) const
{
    const std::optional<BandLevels> latest = history.Mean(nNowNs - QUIET_NS - NS_PER_SECOND / 2, nNowNs);
    const auto w = static_cast<std::size_t>(WatchIndexOf(m_quiet->nFrequency));
    // A microphone that has stopped hearing anything holds nothing up.
    return !latest || latest->watchLoudestDbfs[w] < m_quiet->dBelowDbfs;
}

std::optional<double> CRoomWatch::HearingLevel(const GuidedPresentation& presentation) const
{
    const auto offset = m_hearingOffsets.find(presentation.nFrequency);
    if (presentation.bCatch || offset == m_hearingOffsets.end())
        return std::nullopt;
    return presentation.dLevelDbfs + offset->second;
}
