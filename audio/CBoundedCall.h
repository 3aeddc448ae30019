#pragma once
// A call into ALSA that can block for as long as the sound server is stopped
// (SIGSTOP, a debugger, a hung machine). It runs on a thread of its own and is
// waited for with a bound; a call that outlives its wait is counted as stuck
// until it returns, so that later calls fail at once instead of waiting again.
#include <chrono>
#include <functional>

#include "MMSystem.h"

class CBoundedCall {
public:
    // call()'s result, or MMSYSERR_NOTRESPONDING when it has not returned by
    // the limit (the thread then ends on its own) or another call is stuck.
    static MMRESULT Run(std::function<MMRESULT()> call, std::chrono::milliseconds limit);

    // For threads that own what they call on (a wave device): counted from
    // the moment their owner gives up on them until they return.
    static void CountStuck();
    static void UncountStuck();
    static bool AnyStuck();
};
