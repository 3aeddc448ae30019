// The multimedia timers: a period kept without drift, and kills that leave no
// callback behind, from inside the callback and from another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <system_error>

#include "CTimerService.h"
#include "ChildProcess.h"
#include "MMSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls with a deadline; true when the condition held in time.
template <typename Condition>
bool WaitUntil(Condition condition, milliseconds timeout = milliseconds(10000))
{
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// Checks that nothing more happens: waits a few periods and no more.
void LetPeriodsPass(int nPeriods, milliseconds period)
{
    std::this_thread::sleep_for(nPeriods * period);
}

struct Ticks {
    static constexpr int kMax = 200;
    std::array<Clock::time_point, kMax> at{};
    std::atomic<int> nCount{0};
    std::atomic<UINT> uId{0};
    milliseconds work{0};
};

void RecordTick(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR)
{
    auto& ticks = *reinterpret_cast<Ticks*>(dwUser);
    const int n = ticks.nCount.load();
    if (n < Ticks::kMax)
        ticks.at[static_cast<std::size_t>(n)] = Clock::now();
    // Busy work: a timer that slept one period after each callback would drift by this much per tick.
    const auto until = Clock::now() + ticks.work;
    while (Clock::now() < until) {
    }
    ticks.nCount.store(n + 1);
}

TEST(Timer, KeepsItsPeriodWithoutDrift)
{
    constexpr milliseconds kPeriod(20);
    constexpr int kTicks = 100;
    Ticks ticks;
    ticks.work = milliseconds(5);
    const auto start = Clock::now();
    const UINT uId = timeSetEvent(kPeriod.count(), 1, RecordTick, reinterpret_cast<DWORD_PTR>(&ticks),
                                  TIME_PERIODIC);
    ASSERT_NE(uId, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ticks.nCount.load() >= kTicks; }));
    EXPECT_EQ(timeKillEvent(uId), TIMERR_NOERROR);

    for (int k = 1; k <= kTicks; ++k) {
        const auto due = start + k * kPeriod;
        ASSERT_GE(ticks.at[static_cast<std::size_t>(k - 1)], due) << "tick " << k << " came early";
    }
    // Medians, so that a stall of a loaded two-core machine does not count: a
    // timer that drifted by its callback's work, or ran 5 % slow, would be
    // hundreds of ms late by the last ticks.
    auto medianLateness = [&](int nFirst) {
        std::vector<Clock::duration> late;
        for (int k = nFirst; k < nFirst + 20; ++k)
            late.push_back(ticks.at[static_cast<std::size_t>(k - 1)] - (start + k * kPeriod));
        std::nth_element(late.begin(), late.begin() + 10, late.end());
        return late[10];
    };
    EXPECT_LT(medianLateness(1), milliseconds(40));
    EXPECT_LT(medianLateness(kTicks - 19), milliseconds(40));
}

void KillSelfOnThirdTick(UINT uTimerID, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR)
{
    auto& ticks = *reinterpret_cast<Ticks*>(dwUser);
    if (ticks.nCount.fetch_add(1) + 1 == 3)
        ticks.uId.store(timeKillEvent(uTimerID) == TIMERR_NOERROR ? uTimerID : 0);
}

TEST(Timer, KillFromInsideItsCallbackEndsIt)
{
    constexpr milliseconds kPeriod(5);
    Ticks ticks;
    const UINT uId = timeSetEvent(kPeriod.count(), 1, KillSelfOnThirdTick,
                                  reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(uId, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ticks.uId.load() != 0; }));
    EXPECT_EQ(ticks.uId.load(), uId);
    LetPeriodsPass(10, kPeriod);
    EXPECT_EQ(ticks.nCount.load(), 3);
    EXPECT_NE(timeKillEvent(uId), TIMERR_NOERROR);
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
}

// A callback that stays inside until the test lets it go.
struct HeldTicks {
    std::mutex mutex;
    std::condition_variable changed;
    bool bInside = false;
    bool bRelease = false;
    std::atomic<int> nStarted{0};
    std::atomic<int> nFinished{0};
    std::atomic<bool> bKillReturned{false};
    std::atomic<int> nStartedAfterKill{0};
};

void HeldTick(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR)
{
    auto& held = *reinterpret_cast<HeldTicks*>(dwUser);
    if (held.bKillReturned.load())
        held.nStartedAfterKill.fetch_add(1);
    held.nStarted.fetch_add(1);
    std::unique_lock lock(held.mutex);
    held.bInside = true;
    held.changed.notify_all();
    held.changed.wait_for(lock, std::chrono::seconds(10), [&] { return held.bRelease; });
    held.bInside = false;
    held.nFinished.fetch_add(1);
}

TEST(Timer, KillFromAnotherThreadWaitsForTheRunningCallbackAndNoneStartsAfter)
{
    constexpr milliseconds kPeriod(2);
    HeldTicks held;
    const UINT uId = timeSetEvent(kPeriod.count(), 1, HeldTick, reinterpret_cast<DWORD_PTR>(&held),
                                  TIME_PERIODIC);
    ASSERT_NE(uId, 0u);
    {
        std::unique_lock lock(held.mutex);
        ASSERT_TRUE(held.changed.wait_for(lock, std::chrono::seconds(10), [&] { return held.bInside; }));
    }
    std::thread killer([&] {
        EXPECT_EQ(timeKillEvent(uId), TIMERR_NOERROR);
        held.bKillReturned.store(true);
    });
    // The kill cannot return while the callback is inside.
    ASSERT_TRUE(WaitUntil([&] { return CTimerService::Instance().ActiveTimers() == 0; }));
    EXPECT_FALSE(held.bKillReturned.load());
    {
        std::lock_guard lock(held.mutex);
        held.bRelease = true;
    }
    held.changed.notify_all();
    killer.join();

    EXPECT_EQ(held.nFinished.load(), held.nStarted.load());
    LetPeriodsPass(10, kPeriod);
    EXPECT_EQ(held.nStartedAfterKill.load(), 0);
    EXPECT_EQ(held.nFinished.load(), held.nStarted.load());
}

// Many short-lived timers killed at random moments of their callbacks.
TEST(Timer, NoCallbackStartsAfterAKillReturns)
{
    for (int i = 0; i < 100; ++i) {
        HeldTicks held;
        held.bRelease = true; // callbacks pass straight through
        const UINT uId = timeSetEvent(1, 1, HeldTick, reinterpret_cast<DWORD_PTR>(&held), TIME_PERIODIC);
        ASSERT_NE(uId, 0u);
        ASSERT_TRUE(WaitUntil([&] { return held.nStarted.load() >= 1 + i % 3; }));
        ASSERT_EQ(timeKillEvent(uId), TIMERR_NOERROR);
        held.bKillReturned.store(true);
        const int nStarted = held.nStarted.load();
        EXPECT_EQ(held.nFinished.load(), nStarted);
        LetPeriodsPass(3, milliseconds(1));
        ASSERT_EQ(held.nStarted.load(), nStarted) << "round " << i;
    }
}

class ManualTimers : public ::testing::Test {
protected:
    void SetUp() override { CTimerService::Instance().SetManual(true); }
    void TearDown() override { CTimerService::Instance().SetManual(false); }
};

struct ManualTicks {
    int nCount = 0;
    std::thread::id thread;
    bool bKillOnSecond = false;
};

void ManualTick(UINT uTimerID, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR)
{
    auto& ticks = *reinterpret_cast<ManualTicks*>(dwUser);
    ticks.thread = std::this_thread::get_id();
    if (++ticks.nCount == 2 && ticks.bKillOnSecond)
        timeKillEvent(uTimerID);
}

TEST_F(ManualTimers, FireOnlyWhenToldOnTheCallingThread)
{
    ManualTicks ticks;
    ticks.bKillOnSecond = true;
    const UINT uId = timeSetEvent(1, 1, ManualTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(uId, 0u);
    LetPeriodsPass(5, milliseconds(1));
    EXPECT_EQ(ticks.nCount, 0);

    EXPECT_TRUE(CTimerService::Instance().FireManualTimer(uId));
    EXPECT_EQ(ticks.nCount, 1);
    EXPECT_EQ(ticks.thread, std::this_thread::get_id());
    EXPECT_TRUE(CTimerService::Instance().FireManualTimer(uId)); // kills itself
    EXPECT_FALSE(CTimerService::Instance().FireManualTimer(uId));
    EXPECT_EQ(ticks.nCount, 2);
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
}

TEST(TimerServices, CapsPeriodsAndRefusals)
{
    TIMECAPS caps{};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_GE(caps.wPeriodMax, 1000u);

    const int nDepth = CTimerService::Instance().PeriodDepth();
    EXPECT_EQ(timeBeginPeriod(caps.wPeriodMin), TIMERR_NOERROR);
    EXPECT_EQ(CTimerService::Instance().PeriodDepth(), nDepth + 1);
    EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOCANDO); // unbalanced
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);

    EXPECT_EQ(timeSetEvent(0, 1, ManualTick, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
}

// The seam that lets the window's tests meet a timer that cannot be had.
TEST(TimerServices, RefusesNewTimersOnDemandAsWithoutAThread)
{
    Ticks ticks;
    CTimerService::Instance().SetRefuseNew(true);
    EXPECT_EQ(timeSetEvent(1, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC), 0u);
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
    CTimerService::Instance().SetRefuseNew(false);
    const UINT uId = timeSetEvent(1, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    EXPECT_NE(uId, 0u);
    EXPECT_TRUE(WaitUntil([&] { return ticks.nCount > 0; }));
    EXPECT_EQ(timeKillEvent(uId), TIMERR_NOERROR);
}

// A machine out of threads: the limit of processes for this user is lowered
// to none in a child process (as nobody when root, which no limit binds).
TEST(TimerServices, ASetEventWithoutAThreadGivesZeroAndLeavesNoTimer)
{
    constexpr int kCannotInject = 77;
    const int nStatus = RunUnprivileged({}, [] {
        rlimit limit{};
        getrlimit(RLIMIT_NPROC, &limit);
        const rlimit none{0, limit.rlim_max};
        setrlimit(RLIMIT_NPROC, &none);
        try {
            std::thread([] {}).join();
            return kCannotInject;
        } catch (const std::system_error&) {
        }
        Ticks ticks;
        EXPECT_EQ(timeSetEvent(1, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC), 0u);
        EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);

        setrlimit(RLIMIT_NPROC, &limit);
        const UINT uId = timeSetEvent(1, 1, RecordTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
        EXPECT_NE(uId, 0u) << "the service carries on once threads can be had";
        EXPECT_TRUE(WaitUntil([&] { return ticks.nCount > 0; }));
        EXPECT_EQ(timeKillEvent(uId), TIMERR_NOERROR);
        EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
        return ::testing::Test::HasFailure() ? 1 : 0;
    }, 30);
    if (nStatus == kCannotInject)
        GTEST_SKIP() << "this user may start threads beyond the process limit";
    EXPECT_EQ(nStatus, 0);
}

} // namespace
