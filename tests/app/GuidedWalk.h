#pragma once
// A person taking the real program's guided 健診 test, as the end-to-end tests
// play it: a listener who hears only the sink answers the volume page, the ear
// check and every tone it hears, until the session file holds the thresholds.
#include <QPoint>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CSinkListener.h"
#include "SoundOutputState.h"

class CResultSession;
struct ResultRecord;

// The test sink at 100 % and unmuted, where the monitor carries the program's
// own samples; the sound server's view of it.
SoundOutputState FullVolumeSink();
// A fresh folder for the program's settings (the sink's rate, 500 ms) and data.
std::filesystem::path ProgramRoot();
// The session's guided result at the ear and frequency; null if none.
const ResultRecord* GuidedRow(const CResultSession& session, int nEar, int nFrequency);
// Where a person clicks the choice 健診 in the guided window.
QPoint ScreeningChoice();
void Press(const std::string& window, const std::string& key);
// From the instructions to the first tone of the search; fails the test when a
// tone the listener should hear does not come.
void WalkToScreening(CSinkListener& listener, const std::string& window, QPoint choice, std::mt19937& rng);
// Space for every tone heard until the session file in folder holds nThresholds
// guided ones, or the limit passes; the file's text, or empty.
std::string AnswerUntilRecorded(CSinkListener& listener, const std::string& window,
                                const std::filesystem::path& folder, std::size_t nThresholds,
                                std::chrono::seconds limit, std::mt19937& rng);
std::size_t GuidedCount(const CResultSession& session);
// The number after a header line's name; NaN without the line.
double HeaderNumber(const std::string& text, const std::string& name);
void PrintTones(const std::vector<CSinkListener::Tone>& tones);
