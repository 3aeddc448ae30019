#pragma once
// Turns the end of a presentation into the result it records, if any.
#include <ctime>
#include <optional>

#include "PresentationEnd.h"
#include "ResultRecord.h"

// A presentation shorter than this records nothing.
constexpr double MIN_PRESENTATION_SECONDS = 1.0;

// A burst's linear peak as the files keep a level: dBFS to one decimal, not
// below LEVEL_DBFS_LOWEST (nor above full scale); nothing else is clamped.
double LevelDbfsOfPeak(double dPeak);

// The level is the peak of the burst the person judged: the latest that began
// before the stop (unless the stop cut it short below the one before), or for a
// downward sweep the one before the latest, the last still heard. Nothing without a whole burst or within the first second: a press on
// the wrong row, corrected at once, puts no threshold on the chart.
// A burst judged at the slider's bottom, the quietest a channel plays, was heard
// there: the threshold lies there or lower, and the result is below_range. So is
// a downward sweep that left the bottom, at the level its last burst played.
std::optional<ResultRecord> RecordOf(const PresentationEnd& end, std::time_t recordedAt);
