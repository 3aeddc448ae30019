#pragma once
// The sentences about a session that the window and the PDF both show.
#include <QColor>
#include <QString>
#include <ctime>
#include <vector>

#include "ResultComparison.h"

class CResultSession;
struct SessionInfo;

class CResultSummary {
public:
    // A significant shift stands out in this colour.
    static const QColor SHIFT_COLOR;

    static QString DateTime(std::time_t time);
    // The program's start, and the first result's time when there is one.
    static QString SessionDate(const CResultSession& session);
    static QString SoundOutput(const SessionInfo& info);
    static QString RateAndInterval(const SessionInfo& info);
    // Each ear's mean over 500, 1000, 2000 and 4000 Hz, or a dash.
    static QString Averages(const CResultSession& session);
    // The guided results without a reliable threshold, and why; empty without any.
    static QString Unreliable(const CResultSession& session);
    // Why a baseline cannot be compared, e.g. "出力先・音量が違います".
    static QString Incomparable(const std::vector<EIncomparable>& reasons);
    // The baseline's date and whether it is comparable; without a shift, says so.
    static QString Comparison(const CResultSession& current, const CResultSession& baseline);
    // Each rule that fired, e.g. "右耳: 2000–4000 Hz 平均 +12.0 dB"; empty when
    // there is no shift or the baseline is not comparable.
    static QString ShiftVerdict(const CResultSession& current, const CResultSession& baseline);
};
