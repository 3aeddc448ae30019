#pragma once
// Builds, in one pass, everything a report says about a session and, when one
// is chosen, the baseline it is compared with (may be null). The session's
// profile, when it has one, decides the scale.
#include "CResultSession.h"
#include "ReportModel.h"

ReportModel BuildReport(const CResultSession& current, const CResultSession* baseline);
