#pragma once
// The sound output a person listens through, as the sound server names it, and
// its volume: levels are relative to both, so a result from another output or
// another volume is not comparable.
#include <optional>
#include <string>

struct SoundOutputState {
    std::string sName;       // as SoundOutputName() gives it
    int nVolumePercent = -1; // the default sink's volume (average of its channels); −1 unknown
    bool bMuted = false;
    // The volume in dB, when the sink's volume is a decibel one (a profile made at
    // another volume then applies with the difference); unknown otherwise.
    std::optional<double> dVolumeDb = std::nullopt;
};

// The sound server's default sink: its description ("Built-in Audio Analog
// Stereo"), volume and mute state. When no server answers within about a second,
// the name falls back to ALSA's description of "default" (or "default") and the
// volume stays unknown. Blocks for up to that second: never on the window thread.
SoundOutputState QuerySoundOutput();

// QuerySoundOutput().sName.
std::string SoundOutputName();
