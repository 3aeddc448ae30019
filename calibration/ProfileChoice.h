#pragma once
// Which profile applies to the current sound output and volume.
#include <optional>
#include <string>
#include <vector>

#include "CalibrationProfile.h"

// A profile matches when it names the current output and its volume is the
// current one within this many percent.
constexpr int VOLUME_TOLERANCE_PERCENT = 1;

struct ProfileChoice {
    std::optional<CalibrationProfile> profile; // none: levels stay relative
    // The output has a profile, but only at another volume: that volume.
    std::optional<int> nCalibratedVolume;
};

// Among several matching profiles the one named pickedName wins, else the newest.
// An unknown volume (negative) matches nothing.
ProfileChoice ChooseProfile(const std::vector<CalibrationProfile>& profiles, const std::string& soundOutput,
                            int nVolumePercent, const std::string& pickedName = {});

// "音量が校正時と異なります: 40% → 55%"
std::string VolumeMismatchText(int nCalibratedVolume, int nCurrentVolume);
