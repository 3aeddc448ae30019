#include "ProfileChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Levels stay relative unless the sink says its volume in dB: then a tone at
// the same dBFS is louder by the difference, and so are its hearing levels.
void ApplyOtherVolume(const CalibrationProfile& other, std::optional<double> dVolumeDb, ProfileChoice& choice)
{
    choice.nCalibratedVolume = other.nVolumePercent;
    const std::optional<double> dCalibratedDb = VolumeDbOfPercent(other.nVolumePercent);
    if (!dVolumeDb || !dCalibratedDb)
        return;
    const double dShift = std::round((*dVolumeDb - *dCalibratedDb) * 10.0) / 10.0 + 0.0;
    CalibrationProfile shifted = other;
    for (auto& [nFrequency, dOffset] : shifted.offsets)
        dOffset += dShift;
    choice.profile = shifted;
    choice.dVolumeShiftDb = dShift;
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
                            int nVolumePercent, const ProfileKey& picked, std::optional<double> dVolumeDb)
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
        ApplyOtherVolume(*Newest(otherVolume), dVolumeDb, choice);
    choice.matching = NewestFirst(matching);
    return choice;
}

std::optional<double> VolumeDbOfPercent(int nVolumePercent)
{
    if (nVolumePercent <= 0)
        return std::nullopt;
    return 60.0 * std::log10(nVolumePercent / 100.0);
}

std::string VolumeShiftText(int nCalibratedVolume, double dShiftDb)
{
    char shift[32];
    std::snprintf(shift, sizeof(shift), "%+.1f", dShiftDb + 0.0);
    return "校正時の音量 " + std::to_string(nCalibratedVolume) + "% との差 " + shift + " dB を補正しています";
}

std::string VolumeMismatchText(int nCalibratedVolume, int nCurrentVolume)
{
    return "音量が校正時と異なります: " + std::to_string(nCalibratedVolume) + "% → " +
           std::to_string(nCurrentVolume) + "%";
}
