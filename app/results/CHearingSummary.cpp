#include "CHearingSummary.h"

#include "CProfileFinder.h"
#include "CResultSession.h"

QString CHearingSummary::VolumeMismatch(const std::optional<FoundProfile>& found, const CResultSession& session)
{
    if (found && found->choice.dVolumeShiftDb && found->choice.nCalibratedVolume)
        return QString::fromStdString(VolumeShiftText(*found->choice.nCalibratedVolume, *found->choice.dVolumeShiftDb));
    if (!found || session.m_info.profile || !found->choice.nCalibratedVolume)
        return {};
    const std::string text = VolumeMismatchText(*found->choice.nCalibratedVolume, found->output.nVolumePercent);
    return QString::fromStdString(text);
}
