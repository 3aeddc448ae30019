#pragma once
// The report's table: a column per frequency and the average; the current
// session's levels, the differences with a baseline and the hearing levels.
#include <vector>

#include "CResultSession.h"
#include "ReportComparison.h"
#include "ReportModel.h"

// comparison is null without a baseline.
ReportTable BuildReportTable(const CResultSession& current, const ScaledComparison* comparison,
                             const std::vector<int>& frequencies);
