#pragma once
// Which profile applies to the current sound output and volume.
#include <optional>
#include <string>
#include <vector>

#include "CalibrationProfile.h"

// A profile matches when it names the current output and its volume is the
// current one within this many percent.
constexpr int VOLUME_TOLERANCE_PERCENT = 1;

// Names a profile: two profiles may share a name, never also their creation time.
struct ProfileKey {
    std::string name;      // empty: none
    std::string createdAt; // empty: any profile of that name

    bool operator==(const ProfileKey&) const = default;
};

ProfileKey KeyOf(const CalibrationProfile& profile);
bool IsNamedBy(const CalibrationProfile& profile, const ProfileKey& key);

// An unknown volume (negative) matches nothing.
bool MatchesOutput(const CalibrationProfile& profile, const std::string& soundOutput, int nVolumePercent);

struct ProfileChoice {
    std::optional<CalibrationProfile> profile; // none: levels stay relative
    // The output has a profile, but only at another volume: that volume.
    std::optional<int> nCalibratedVolume;
    // Every profile that matches the output and volume, newest first: what a person may pick from.
    std::vector<CalibrationProfile> matching;
};

// Among several matching profiles the picked one wins, else the newest.
ProfileChoice ChooseProfile(const std::vector<CalibrationProfile>& profiles, const std::string& soundOutput,
                            int nVolumePercent, const ProfileKey& picked = {});

// "音量が校正時と異なります: 40% → 55%"
std::string VolumeMismatchText(int nCalibratedVolume, int nCurrentVolume);
