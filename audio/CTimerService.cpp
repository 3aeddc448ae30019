#include "CTimerService.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

} // namespace

struct CTimerService::Timer {
    UINT nId = 0;
    LPTIMECALLBACK pCallback = nullptr;
    DWORD_PTR dwUser = 0;
    std::chrono::milliseconds period{0};
    bool bManual = false;
    // Held by the timer thread while a callback runs, so a kill from another
    // thread cannot return in the middle of one.
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> bKilled{false};
    std::thread thread;
};

CTimerService& CTimerService::Instance()
{
    static CTimerService s_service;
    return s_service;
}

CTimerService::~CTimerService()
{
    std::map<UINT, std::shared_ptr<Timer>> timers;
    {
        std::lock_guard lock(m_mutex);
        timers.swap(m_timers);
    }
    for (auto& entry : timers)
        Stop(*entry.second);
}

TIMECAPS CTimerService::DevCaps() const
{
    return TIMECAPS{kPeriodMin, kPeriodMax};
}

MMRESULT CTimerService::BeginPeriod(UINT uPeriod)
{
    if (uPeriod < kPeriodMin || uPeriod > kPeriodMax)
        return TIMERR_NOCANDO;
    std::lock_guard lock(m_mutex);
    ++m_nPeriodDepth;
    return TIMERR_NOERROR;
}

MMRESULT CTimerService::EndPeriod(UINT uPeriod)
{
    if (uPeriod < kPeriodMin || uPeriod > kPeriodMax)
        return TIMERR_NOCANDO;
    std::lock_guard lock(m_mutex);
    if (m_nPeriodDepth == 0)
        return TIMERR_NOCANDO;
    --m_nPeriodDepth;
    return TIMERR_NOERROR;
}

int CTimerService::PeriodDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_nPeriodDepth;
}

UINT CTimerService::SetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK pCallback,
                             DWORD_PTR dwUser, UINT fuEvent)
{
    if (pCallback == nullptr || !(fuEvent & TIME_PERIODIC) || uDelay < kPeriodMin ||
        uDelay > kPeriodMax)
        return 0;
    auto pTimer = std::make_shared<Timer>();
    pTimer->pCallback = pCallback;
    pTimer->dwUser = dwUser;
    pTimer->period = std::chrono::milliseconds(uDelay);
    // Held until the timer is in the map, so a first tick that kills its own
    // timer finds it there.
    std::lock_guard lock(m_mutex);
    if (m_bRefuseNew)
        throw std::system_error(EAGAIN, std::generic_category(), "timer refused for a test");
    pTimer->bManual = m_bManual;
    pTimer->nId = m_nNextId++;
    if (m_nNextId == 0)
        m_nNextId = 1;
    // The entry first: a thread that could not start is easy to take back out,
    // a running one that found no room in the map is not.
    const auto entry = m_timers.emplace(pTimer->nId, pTimer).first;
    if (!pTimer->bManual) {
        try {
            pTimer->thread = std::thread([pTimer] { Run(pTimer); });
        } catch (...) {
            m_timers.erase(entry);
            throw;
        }
    }
    return pTimer->nId;
}

MMRESULT CTimerService::KillEvent(UINT uTimerID)
{
    std::shared_ptr<Timer> pTimer;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(uTimerID);
        if (it == m_timers.end())
            return MMSYSERR_INVALPARAM;
        pTimer = it->second;
        m_timers.erase(it);
    }
    Stop(*pTimer);
    return TIMERR_NOERROR;
}

std::size_t CTimerService::ActiveTimers() const
{
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

void CTimerService::SetManual(bool bManual)
{
    std::lock_guard lock(m_mutex);
    m_bManual = bManual;
}

void CTimerService::SetRefuseNew(bool bRefuse)
{
    std::lock_guard lock(m_mutex);
    m_bRefuseNew = bRefuse;
}

bool CTimerService::FireManualTimer(UINT uTimerID)
{
    std::shared_ptr<Timer> pTimer;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(uTimerID);
        if (it == m_timers.end() || !it->second->bManual)
            return false;
        pTimer = it->second;
    }
    // Outside the lock: the callback may kill or set timers.
    pTimer->pCallback(pTimer->nId, 0, pTimer->dwUser, 0, 0);
    return true;
}

void CTimerService::Stop(Timer& timer)
{
    if (timer.bManual)
        return; // no thread to end
    if (timer.thread.get_id() == std::this_thread::get_id()) {
        // From its own callback: this thread already holds the timer's mutex
        // and leaves its loop when the callback returns.
        timer.bKilled = true;
        timer.thread.detach();
        return;
    }
    {
        std::lock_guard lock(timer.mutex);
        timer.bKilled = true;
    }
    timer.wake.notify_all();
    timer.thread.join();
}

void CTimerService::Run(const std::shared_ptr<Timer>& pTimer)
{
    Timer& timer = *pTimer;
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(timer.mutex);
    // Each deadline from the start, never from the last tick, so no error
    // accumulates; a tick held up by a busy machine is followed at once by
    // those that fell due meanwhile.
    for (long long k = 1;; ++k) {
        const auto deadline = start + k * timer.period;
        if (timer.wake.wait_until(lock, deadline, [&] { return timer.bKilled.load(); }))
            return;
        timer.pCallback(timer.nId, 0, timer.dwUser, 0, 0);
        if (timer.bKilled)
            return;
    }
}
