#include "CPrivateHeap.h"

#include <new>
#include <utility>

namespace {

CPrivateHeap::FaultHook g_faultHook;

bool Refused(int nRequest)
{
    return g_faultHook && g_faultHook(nRequest);
}

} // namespace

std::unique_ptr<CPrivateHeap> CPrivateHeap::Create(std::size_t nCapacity)
{
    if (Refused(0))
        return nullptr;
    std::unique_ptr<std::byte[]> pBlock(new (std::nothrow) std::byte[nCapacity]());
    if (!pBlock)
        return nullptr;
    return std::unique_ptr<CPrivateHeap>(new CPrivateHeap(std::move(pBlock), nCapacity));
}

void CPrivateHeap::SetFaultHook(FaultHook hook)
{
    g_faultHook = std::move(hook);
}

std::size_t CPrivateHeap::Footprint(std::size_t nBytes)
{
    // Blocks stay aligned for any record placed in them.
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    return (nBytes + kAlign - 1) / kAlign * kAlign;
}

CPrivateHeap::CPrivateHeap(std::unique_ptr<std::byte[]> pBlock, std::size_t nCapacity)
    : m_pBlock(std::move(pBlock)), m_nCapacity(nCapacity)
{
}

void* CPrivateHeap::Alloc(std::size_t nBytes)
{
    const std::size_t nFootprint = Footprint(nBytes);
    if (Refused(++m_nRequests) || nFootprint > m_nCapacity - m_nUsed)
        return nullptr;
    void* pBlock = m_pBlock.get() + m_nUsed;
    m_nUsed += nFootprint;
    return pBlock;
}
