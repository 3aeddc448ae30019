#pragma once
// Gate changes on their way from the window thread to the render thread, each
// with the frame of the output stream where it acts, in the order given.
// A fixed ring under a mutex held for a few stores: pushing and popping never
// allocate, and the render thread never waits long.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Types.h"

class COscillator;

struct GateEvent {
    COscillator* pOscillator;
    std::uint32_t nFrame;
    BOOL bOn;
};

class CGateQueue {
public:
    // False, with nothing stored, when the ring is full.
    bool Push(const GateEvent& event);
    // The oldest event; false when there is none.
    bool Front(GateEvent& event) const;
    void Pop();
    void Clear();
    // The gate of the last change still waiting for pOscillator, if any.
    bool LastFor(const COscillator* pOscillator, BOOL& bOn) const;

private:
    // Far more than a running presentation ever has waiting (two or three); a
    // card whose clock stands still, in tests, piles them up.
    static constexpr std::size_t kCapacity = 1024;

    mutable std::mutex m_mutex;
    std::array<GateEvent, kCapacity> m_events{};
    std::size_t m_nHead = 0;
    std::size_t m_nCount = 0;
};
