#include "CBoundedCall.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> g_nStuck{0};

// Shared by the waiter and the call's thread, which may outlive the waiter.
struct CallState {
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    bool bStuck = false;
    MMRESULT result = MMSYSERR_NOERROR;
};

} // namespace

MMRESULT CBoundedCall::Run(std::function<MMRESULT()> call, std::chrono::milliseconds limit)
{
    if (AnyStuck())
        return MMSYSERR_NOTRESPONDING;
    auto pState = std::make_shared<CallState>();
    std::thread([pState, call = std::move(call)] {
        const MMRESULT result = call();
        {
            std::lock_guard lock(pState->mutex);
            pState->result = result;
            pState->bDone = true;
            if (pState->bStuck)
                UncountStuck();
        }
        pState->done.notify_all();
    }).detach();
    std::unique_lock lock(pState->mutex);
    if (pState->done.wait_for(lock, limit, [&] { return pState->bDone; }))
        return pState->result;
    pState->bStuck = true;
    CountStuck();
    return MMSYSERR_NOTRESPONDING;
}

void CBoundedCall::CountStuck()
{
    g_nStuck.fetch_add(1);
}

void CBoundedCall::UncountStuck()
{
    g_nStuck.fetch_sub(1);
}

bool CBoundedCall::AnyStuck()
{
    return g_nStuck.load() > 0;
}
