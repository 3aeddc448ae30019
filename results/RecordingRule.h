#pragma once
// Turns the end of a presentation into the result it records, if any.
#include <ctime>
#include <optional>

#include "PresentationEnd.h"
#include "ResultRecord.h"

// Ticks of one full cycle: tone on, tone off, level update.
constexpr int CYCLE_TICKS = 3;

// Nothing for a presentation shorter than one cycle: a press on the wrong row,
// corrected at once, puts no threshold on the chart.
std::optional<ResultRecord> RecordOf(const PresentationEnd& end, std::time_t recordedAt);
