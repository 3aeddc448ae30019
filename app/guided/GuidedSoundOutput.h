#pragma once
// The sound output as the volume set-up page shows it.
#include <string>

#include "SoundOutputState.h"

// "出力先: … / 音量: …%", on two lines.
std::string GuidedSoundOutputText(const SoundOutputState& state);
