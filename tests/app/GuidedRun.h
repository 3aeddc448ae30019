#pragma once
// What the end-to-end tests of the guided test share: keys pressed as a
// person would, the place of the choice 健診, and the session file read back.
#include <QPoint>
#include <cstddef>
#include <filesystem>
#include <random>
#include <string>

class CResultSession;
class CSinkListener;

std::string ReadText(const std::filesystem::path& path);
void Press(const std::string& window, const std::string& key);
// A person takes a moment between hearing and pressing.
void React(std::mt19937& rng);
// Where a person clicks the choice 健診 in the guided window: the same window laid out off screen.
QPoint ScreeningChoice();
// Answers the ear check by the ear the listener hears each tone in, a moment
// after it, then chooses 健診 at choice and starts the test; false, after a
// failure, when a tone does not come.
bool AnswerEarCheckAndStartScreening(const std::string& window, CSinkListener& listener, std::mt19937& rng,
                                     QPoint choice);
std::size_t GuidedCount(const CResultSession& session);
// The session file's text once it holds nCount guided thresholds; empty while it does not.
std::string CompleteSession(const std::filesystem::path& folder, std::size_t nCount);
// The number after a header line's name; NaN without the line.
double HeaderNumber(const std::string& text, const std::string& name);
