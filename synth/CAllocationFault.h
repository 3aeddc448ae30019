#pragma once
// Lets a test make one of the engine's guarded allocations fail as if the
// free store were exhausted, so every partly built state can be reached.
#include <atomic>

class CAllocationFault {
public:
    // The nth guarded allocation from now on fails (1 = the next one);
    // 0 lets every allocation through.
    static void FailNth(int nAllocation);

    // Called before each guarded allocation: throws std::bad_alloc when it is
    // the one chosen to fail.
    static void Check();

private:
    static std::atomic<int> s_nCountdown;
};
