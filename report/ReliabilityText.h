#pragma once
// How far a guided test's answers can be trusted, in the words of the summary
// page, the results window and the PDF.
#include <string>
#include <vector>

#include "GuidedFigures.h"

// One line per figure: false alarms, the retest, the median response time.
std::vector<std::string> ReliabilityLines(const GuidedFigures& figures);
// 信頼性: 良好, or 要注意 with its reasons and, when asked, the ear to test again.
std::string ReliabilityVerdict(const GuidedFigures& figures);
