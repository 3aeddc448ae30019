#include "ProfileChoice.h"

#include <algorithm>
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

std::vector<CalibrationProfile> NewestFirst(const std::vector<const CalibrationProfile*>& candidates)
{
    std::vector<CalibrationProfile> profiles;
    for (const CalibrationProfile* profile : candidates)
        profiles.push_back(*profile);
    std::stable_sort(profiles.begin(), profiles.end(), [](const CalibrationProfile& a, const CalibrationProfile& b) {
        return CreatedAt(a) > CreatedAt(b);
    });
    return profiles;
}

} // namespace

ProfileKey KeyOf(const CalibrationProfile& profile)
{
    return {profile.name, profile.createdAt};
}

bool IsNamedBy(const CalibrationProfile& profile, const ProfileKey& key)
{
    return !key.name.empty() && profile.name == key.name &&
           (key.createdAt.empty() || profile.createdAt == key.createdAt);
}

bool MatchesOutput(const CalibrationProfile& profile, const std::string& soundOutput, int nVolumePercent)
{
    // In 64 bits: a difference of two ints need not fit in one.
    const long long nDifference = static_cast<long long>(profile.nVolumePercent) - nVolumePercent;
    return profile.soundOutput == soundOutput && nVolumePercent >= 0 &&
           std::llabs(nDifference) <= VOLUME_TOLERANCE_PERCENT;
}

ProfileChoice ChooseProfile(const std::vector<CalibrationProfile>& profiles, const std::string& soundOutput,
                            int nVolumePercent, const ProfileKey& picked)
{
    std::vector<const CalibrationProfile*> matching;
    std::vector<const CalibrationProfile*> picks;
    std::vector<const CalibrationProfile*> otherVolume;
    for (const CalibrationProfile& profile : profiles) {
        if (MatchesOutput(profile, soundOutput, nVolumePercent)) {
            matching.push_back(&profile);
            if (IsNamedBy(profile, picked))
                picks.push_back(&profile);
        } else if (profile.soundOutput == soundOutput) {
            otherVolume.push_back(&profile);
        }
    }
    ProfileChoice choice;
    if (const CalibrationProfile* profile = Newest(picks.empty() ? matching : picks))
        choice.profile = *profile;
    else if (!otherVolume.empty() && nVolumePercent >= 0)
        choice.nCalibratedVolume = Newest(otherVolume)->nVolumePercent;
    choice.matching = NewestFirst(matching);
    return choice;
}

std::string VolumeMismatchText(int nCalibratedVolume, int nCurrentVolume)
{
    return "音量が校正時と異なります: " + std::to_string(nCalibratedVolume) + "% → " +
           std::to_string(nCurrentVolume) + "%";
}
