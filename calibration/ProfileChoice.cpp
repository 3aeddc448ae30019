#include "ProfileChoice.h"

#include <cstdlib>

#include "TimeText.h"

namespace {

std::time_t CreatedAt(const CalibrationProfile& profile)
{
    return ParseIsoTime(profile.createdAt).value_or(0);
}

const CalibrationProfile* Newest(const std::vector<const CalibrationProfile*>& candidates)
{
    const CalibrationProfile* newest = nullptr;
    for (const CalibrationProfile* profile : candidates) {
        if (newest == nullptr || CreatedAt(*profile) > CreatedAt(*newest))
            newest = profile;
    }
    return newest;
}

} // namespace

ProfileChoice ChooseProfile(const std::vector<CalibrationProfile>& profiles, const std::string& soundOutput,
                            int nVolumePercent, const std::string& pickedName)
{
    std::vector<const CalibrationProfile*> matching;
    std::vector<const CalibrationProfile*> otherVolume;
    for (const CalibrationProfile& profile : profiles) {
        if (profile.soundOutput != soundOutput)
            continue;
        const bool bVolume = nVolumePercent >= 0 &&
                             std::abs(profile.nVolumePercent - nVolumePercent) <= VOLUME_TOLERANCE_PERCENT;
        (bVolume ? matching : otherVolume).push_back(&profile);
    }
    ProfileChoice choice;
    for (const CalibrationProfile* profile : matching) {
        if (!pickedName.empty() && profile->name == pickedName)
            choice.profile = *profile;
    }
    if (!choice.profile && !matching.empty())
        choice.profile = *Newest(matching);
    if (!choice.profile && !otherVolume.empty() && nVolumePercent >= 0)
        choice.nCalibratedVolume = Newest(otherVolume)->nVolumePercent;
    return choice;
}

std::string VolumeMismatchText(int nCalibratedVolume, int nCurrentVolume)
{
    return "音量が校正時と異なります: " + std::to_string(nCalibratedVolume) + "% → " +
           std::to_string(nCurrentVolume) + "%";
}
