#pragma once
// The guided procedure's findings in the form the session keeps, and the
// Japanese words that report them on the summary page and in the PDF.
#include <QString>
#include <QStringList>
#include <ctime>
#include <vector>

#include "CGuidedProcedure.h"
#include "GuidedFigures.h"
#include "ResultRecord.h"

// The level a threshold records: the played peak to one decimal.
double RecordedLevelDbfs(const GuidedThreshold& threshold);
// foundAt: when each threshold was found, in the same order.
std::vector<ResultRecord> GuidedRecords(const std::vector<GuidedThreshold>& thresholds,
                                        const std::vector<std::time_t>& foundAt);
GuidedFigures GuidedFiguresOf(const CGuidedProcedure& procedure);

// 右耳 / 左耳
QString GuidedEarText(int nEar);
// One line per figure: false alarms, the retest, the median response time.
QStringList GuidedFigureLines(const GuidedFigures& figures);
// 信頼性: 良好, or 要注意 with its reasons.
QString GuidedVerdictText(const GuidedFigures& figures);
