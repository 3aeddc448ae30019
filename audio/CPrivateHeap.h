#pragma once
// The device buffers' private heap: one zero-filled allocation, handed out in
// blocks front to back and released whole. No block is freed on its own.
//
// Test seam: a fault hook decides which requests fail. Request 0 is a heap's
// creation, request n ≥ 1 the n-th block taken from that heap.
#include <cstddef>
#include <functional>
#include <memory>

class CPrivateHeap {
public:
    using FaultHook = std::function<bool(int nRequest)>;

    // Null when the allocation (or the fault hook) refuses.
    static std::unique_ptr<CPrivateHeap> Create(std::size_t nCapacity);
    // Tests only, while no heap is being made elsewhere; an empty hook removes it.
    static void SetFaultHook(FaultHook hook);
    // The room a block of nBytes takes, for sizing a heap.
    static std::size_t Footprint(std::size_t nBytes);

    // A zero-filled block, or null when the heap is used up (or the hook refuses).
    void* Alloc(std::size_t nBytes);

private:
    CPrivateHeap(std::unique_ptr<std::byte[]> pBlock, std::size_t nCapacity);

    std::unique_ptr<std::byte[]> m_pBlock;
    std::size_t m_nCapacity;
    std::size_t m_nUsed = 0;
    int m_nRequests = 0;
};
