#include "CHearingSummary.h"

#include "CProfileFinder.h"
#include "CResultSession.h"

QString CHearingSummary::VolumeMismatch(const std::optional<FoundProfile>& found, const CResultSession& session)
{
    if (!found || session.m_info.profile || !found->choice.nCalibratedVolume)
        return {};
    const std::string text = VolumeMismatchText(*found->choice.nCalibratedVolume, found->output.nVolumePercent);
    return QString::fromStdString(text);
}
