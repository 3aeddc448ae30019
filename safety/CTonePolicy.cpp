#include "CTonePolicy.h"

#include <algorithm>

#include "ResultRecord.h"

namespace {

// A hundredth of a decibel: slider positions land on tenths only to rounding.
constexpr double TOLERANCE_DB = 0.01;

} // namespace

CTonePolicy::CTonePolicy(const SessionInfo& session) : m_session(session) {}

const SessionProfile* CTonePolicy::Profile() const
{
    return m_session.profile ? &*m_session.profile : nullptr;
}

EToneVerdict CTonePolicy::Check(int nFrequency, double dLevelDbfs) const
{
    const SessionProfile* profile = Profile();
    if (profile == nullptr)
        return EToneVerdict::Play;
    // The profile's own look-up, so that an offset it estimates counts as one.
    const std::optional<double> offset = profile->OffsetAt(nFrequency);
    if (!offset)
        return EToneVerdict::NoOffset;
    if (dLevelDbfs > CapAtOffset(*offset) + TOLERANCE_DB)
        return EToneVerdict::TooLoud;
    if (dLevelDbfs + *offset > CONFIRM_LEVEL_DB_HL + TOLERANCE_DB && !IsConfirmed())
        return EToneVerdict::Ask;
    return EToneVerdict::Play;
}

std::optional<double> CTonePolicy::CapDbfs(int nFrequency, bool bLoudRefused) const
{
    const SessionProfile* profile = Profile();
    if (profile == nullptr)
        return LEVEL_DBFS_MAX;
    const std::optional<double> offset = profile->OffsetAt(nFrequency);
    if (!offset)
        return std::nullopt;
    return CapAtOffset(*offset, bLoudRefused ? CONFIRM_LEVEL_DB_HL : MAX_LEVEL_DB_HL);
}

std::optional<double> CTonePolicy::SetupLevelDbfs(int nFrequency) const
{
    const SessionProfile* profile = Profile();
    if (profile == nullptr)
        return SETUP_LEVEL_DBFS;
    const std::optional<double> offset = profile->OffsetAt(nFrequency);
    if (!offset)
        return std::nullopt;
    return CapAtOffset(*offset, SETUP_LEVEL_DB_HL);
}

void CTonePolicy::Confirm()
{
    m_confirmedFor = m_session.startTime;
}

bool CTonePolicy::IsConfirmed() const
{
    return m_confirmedFor == m_session.startTime;
}

double CTonePolicy::CapAtOffset(double dOffsetDb, double dMaxDbHl)
{
    return std::min(LEVEL_DBFS_MAX, dMaxDbHl - dOffsetDb);
}

std::string CTonePolicy::NoOffsetText(int nFrequency)
{
    return "使用中の校正プロファイルには " + std::to_string(nFrequency) +
           " Hz の補正値がないため、この周波数の音は鳴らせません。";
}
