#pragma once
// Watches the window system's start: when the platform cannot start (no
// display), it says so in one line and exits with status 1 instead of letting
// Qt abort. Messages Qt logs meanwhile are held and passed on once the start
// has succeeded, so a working start loses nothing.
#include <QtGlobal>

class CDisplayGuard {
public:
    CDisplayGuard();
    ~CDisplayGuard();
    CDisplayGuard(const CDisplayGuard&) = delete;
    CDisplayGuard& operator=(const CDisplayGuard&) = delete;

    static constexpr int kExitNoDisplay = 1;
    static const char* NoDisplayMessage();

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& strMessage);
};
