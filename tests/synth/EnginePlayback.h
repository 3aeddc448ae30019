#pragma once
// Plays an engine on the real sound server from a test, relaying done notices as
// the window does.
#include "CNoticeRecorder.h"
#include "CStereoSynthesis.h"
#include "MMSystem.h"

// Frames the device has played; 0 without an open device.
DWORD Played(CStereoSynthesis& engine);

// Relays done notices until the device has played nFrames; false after 10 s.
bool PlayFor(CStereoSynthesis& engine, CNoticeRecorder& window, DWORD nFrames);
