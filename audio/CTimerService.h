#pragma once
// The multimedia timers behind timeSetEvent and friends. Each periodic timer
// has its own thread that sleeps until start + k × period on the steady clock,
// so the period holds over minutes however long the callbacks take.
//
// Test seam: in manual mode, new timers get no thread and never fire on their
// own; FireManualTimer runs one tick synchronously on the calling thread.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "MMSystem.h"

class CTimerService {
public:
    static CTimerService& Instance();

    CTimerService() = default;
    ~CTimerService();
    CTimerService(const CTimerService&) = delete;
    CTimerService& operator=(const CTimerService&) = delete;

    TIMECAPS DevCaps() const;
    // Counted only: the steady clock is already as fine as any period asked for.
    MMRESULT BeginPeriod(UINT uPeriod);
    MMRESULT EndPeriod(UINT uPeriod);
    int PeriodDepth() const;

    // Periodic timers only (TIME_PERIODIC); anything else gives 0. Throws when
    // no thread or no memory can be had, and then leaves no timer behind.
    UINT SetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK pCallback, DWORD_PTR dwUser,
                  UINT fuEvent);
    // From another thread, waits for a callback in progress to end; from inside
    // the timer's own callback, the current callback is the last.
    MMRESULT KillEvent(UINT uTimerID);
    std::size_t ActiveTimers() const;

    // Affects timers set afterwards.
    void SetManual(bool bManual);
    // While set, SetEvent fails as when no thread can be had.
    void SetRefuseNew(bool bRefuse);
    // Runs one tick of a live manual timer; false when there is none by that id.
    bool FireManualTimer(UINT uTimerID);

private:
    struct Timer;
    static void Run(const std::shared_ptr<Timer>& pTimer);
    static void Stop(Timer& timer);

    mutable std::mutex m_mutex;
    std::map<UINT, std::shared_ptr<Timer>> m_timers;
    UINT m_nNextId = 1;
    int m_nPeriodDepth = 0;
    bool m_bManual = false;
    bool m_bRefuseNew = false;
};
