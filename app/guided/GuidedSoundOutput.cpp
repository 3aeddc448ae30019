#include "GuidedSoundOutput.h"

#include "SoundOutputName.h"

std::string GuidedSoundOutputText()
{
    const std::string name = SoundOutputName();
    return "出力先: " + (name.empty() ? std::string("不明") : name);
}
