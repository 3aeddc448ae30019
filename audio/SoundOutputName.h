#pragma once
// The name a person knows the sound output by, for the results' records: levels
// are relative to that output, so a result from another one is not comparable.
#include <string>

// The description of the sound server's default sink ("Built-in Audio Analog
// Stereo"); when no server answers within about a second, the description of
// ALSA's "default" device; "default" when neither has one. Window thread; it
// blocks for at most that second, so call it off the stop sequence.
std::string SoundOutputName();
