#pragma once
// The sound output as the volume set-up page shows it.
#include <string>

// Asks the sound server, up to about a second: never on the window thread.
std::string GuidedSoundOutputText();
