#pragma once
// What the end-to-end tests of the guided test share: keys pressed as a
// person would, the place of the choice 健診, and the session file read back.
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

std::string ReadText(const std::filesystem::path& path);
void Press(const std::string& window, const std::string& key);
// A person takes a moment between hearing and pressing.
void React(std::mt19937& rng);
// Where a person clicks the choice 健診 in the guided window: the same window laid out off screen.
QPoint ScreeningChoice();
std::size_t GuidedCount(const CResultSession& session);
// The session file's text once it holds nCount guided thresholds; empty while it does not.
std::string CompleteSession(const std::filesystem::path& folder, std::size_t nCount);
// The number after a header line's name; NaN without the line.
double HeaderNumber(const std::string& text, const std::string& name);
// The test sink at 100 % and unmuted, where the monitor carries the program's
// own samples; the sound server's view of it.
SoundOutputState FullVolumeSink();
// A fresh folder for the program's settings (the sink's rate, 500 ms) and data; empty on failure.
std::filesystem::path ProgramRoot();
// From the instructions to the first tone of the 健診 search; fails the test
// when a tone the listener should hear does not come.
void WalkToScreening(CSinkListener& listener, const std::string& window, QPoint choice, std::mt19937& rng);
// Space for every tone heard until the session file in folder holds nCount
// guided thresholds, or the limit passes; the file's text, or empty.
std::string AnswerUntilRecorded(CSinkListener& listener, const std::string& window,
                                const std::filesystem::path& folder, std::size_t nCount,
                                std::chrono::seconds limit, std::mt19937& rng);
// The session's guided result at the ear and frequency; null if none.
const ResultRecord* GuidedRow(const CResultSession& session, int nEar, int nFrequency);
void PrintTones(const std::vector<CSinkListener::Tone>& tones);
