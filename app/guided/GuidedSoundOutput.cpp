#include "GuidedSoundOutput.h"

std::string GuidedSoundOutputText(const SoundOutputState& state)
{
    std::string text = "出力先: " + (state.sName.empty() ? std::string("不明") : state.sName) + "\n音量: ";
    text += state.nVolumePercent < 0 ? std::string("不明") : std::to_string(state.nVolumePercent) + "%";
    if (state.bMuted)
        text += " (ミュート中)";
    return text;
}
