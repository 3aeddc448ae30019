#pragma once
// The real program's guided 健診 test on the test display and sound server,
// taken by a listener on the sink's monitor: it answers the ear check by the
// channel that carries the tone, chooses 健診 and presses Space for every
// tone it hears, until the session file holds what the test waits for.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "CSinkListener.h"

class CResultSession;

struct GuidedScreeningRun {
    std::string text; // the session file; empty when it never held what was awaited
    std::vector<CSinkListener::Tone> tones;
    double dSearchSeconds = 0.0;
};

// Needs DISPLAY and the test sink. dAttenuationDb as CSinkListener takes it;
// the test ends once a session file read back passes isComplete.
void TakeGuidedScreening(const CSinkListener::Thresholds& listenerThresholds, double dAttenuationDb,
                         const std::function<bool(const CResultSession&)>& isComplete, GuidedScreeningRun& run);

std::size_t GuidedCount(const CResultSession& session);
// The number after a header line's name; NaN without the line.
double HeaderNumber(const std::string& text, const std::string& name);
