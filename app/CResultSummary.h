#pragma once
// The sentences about a session that the window and the PDF both show.
#include <QString>
#include <ctime>

class CResultSession;
struct SessionInfo;

class CResultSummary {
public:
    static QString DateTime(std::time_t time);
    static QString SoundOutput(const SessionInfo& info);
    static QString RateAndInterval(const SessionInfo& info);
    // Each ear's mean over 500, 1000, 2000 and 4000 Hz, or a dash.
    static QString Averages(const CResultSession& session);
    // The baseline's date, whether it is comparable, and any significant shift.
    static QString Comparison(const CResultSession& current, const CResultSession& baseline);
};
