#include "SharedPcm.h"

#include <atomic>
#include <cstring>

namespace {

BYTE Load(const BYTE* p)
{
    // Only read through it: atomic_ref has no const form.
    return std::atomic_ref(*const_cast<BYTE*>(p)).load(std::memory_order_relaxed);
}

void Store(BYTE* p, BYTE value)
{
    std::atomic_ref(*p).store(value, std::memory_order_relaxed);
}

} // namespace

namespace SharedPcm {

void CopyIn(BYTE* pShared, const BYTE* pSource, std::size_t nBytes)
{
    for (std::size_t i = 0; i < nBytes; ++i)
        Store(pShared + i, pSource[i]);
}

void CopyOut(BYTE* pDest, const BYTE* pShared, std::size_t nBytes)
{
    for (std::size_t i = 0; i < nBytes; ++i)
        pDest[i] = Load(pShared + i);
}

void Clear(BYTE* pShared, std::size_t nBytes)
{
    for (std::size_t i = 0; i < nBytes; ++i)
        Store(pShared + i, 0);
}

std::int16_t LoadSample(const BYTE* pShared)
{
    const BYTE bytes[sizeof(std::int16_t)] = {Load(pShared), Load(pShared + 1)};
    std::int16_t nSample = 0;
    std::memcpy(&nSample, bytes, sizeof nSample);
    return nSample;
}

void StoreSample(BYTE* pShared, std::int16_t nSample)
{
    BYTE bytes[sizeof(std::int16_t)];
    std::memcpy(bytes, &nSample, sizeof nSample);
    Store(pShared, bytes[0]);
    Store(pShared + 1, bytes[1]);
}

} // namespace SharedPcm
