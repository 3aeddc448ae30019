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
    // The profile is one of another volume of a decibel sink, its offsets moved by
    // this many dB (current − calibrated volume).
    std::optional<double> dVolumeShiftDb = std::nullopt;
};

// Among several matching profiles the picked one wins, else the newest. Without
// one, when the sink's volume is in dB (dVolumeDb), the newest profile of the
// output applies with the difference between its volume and this one.
ProfileChoice ChooseProfile(const std::vector<CalibrationProfile>& profiles, const std::string& soundOutput,
                            int nVolumePercent, const ProfileKey& picked = {},
                            std::optional<double> dVolumeDb = std::nullopt);

// A decibel sink's volume in dB at this percentage: the sound server's cubic
// volume curve, 20·log10((p/100)³). Nothing at 0 %.
std::optional<double> VolumeDbOfPercent(int nVolumePercent);

// "校正時の音量 40% との差 +8.3 dB を補正しています"
std::string VolumeShiftText(int nCalibratedVolume, double dShiftDb);

// "音量が校正時と異なります: 40% → 55%"
std::string VolumeMismatchText(int nCalibratedVolume, int nCurrentVolume);
