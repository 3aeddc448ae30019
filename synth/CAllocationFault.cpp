#include "CAllocationFault.h"

#include <new>

std::atomic<int> CAllocationFault::s_nCountdown{0};

void CAllocationFault::FailNth(int nAllocation)
{
    s_nCountdown = nAllocation;
}

void CAllocationFault::Check()
{
    int nLeft = s_nCountdown.load();
    while (nLeft > 0 && !s_nCountdown.compare_exchange_weak(nLeft, nLeft - 1)) {
    }
    if (nLeft == 1)
        throw std::bad_alloc();
}
