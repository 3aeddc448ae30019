#pragma once
// What the sound server's default source is: a microphone, or only the monitor
// of an output (its default when no microphone exists), which would hear the
// test's own tones and is no microphone.
#include <string>

enum class ESourceKind { Microphone, Monitor, NoServer, NoSource };

struct RoomSourceState {
    ESourceKind kind = ESourceKind::NoServer;
    std::string sName; // the description a person sees
    int nRate = 0;     // the rate it offers; 0 unknown
};

// Asks the server, giving up after about a second: never on the window thread.
RoomSourceState QueryDefaultSource();
