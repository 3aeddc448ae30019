#pragma once
// A fixed ring of window messages between any number of posting threads and
// the one thread that owns the window, with an eventfd that wakes that thread.
// Pushing never allocates and never waits for the reader: it holds a mutex for
// a few stores and writes one counter to the eventfd, so the render and device
// threads may post through it.
#include <cstddef>
#include <mutex>
#include <vector>

#include "Types.h"

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class CMessageRing {
public:
    explicit CMessageRing(std::size_t nCapacity);
    ~CMessageRing();
    CMessageRing(const CMessageRing&) = delete;
    CMessageRing& operator=(const CMessageRing&) = delete;

    // Any thread. False, with nothing stored, when the ring is full.
    bool Push(const PostedMessage& message);
    // Reader only: the oldest message; false when the ring is empty.
    bool Pop(PostedMessage& message);

    // Readable while a push has not been acknowledged; the reader acknowledges
    // with ClearWake before it pops.
    int WakeHandle() const { return m_nWakeFd; }
    void ClearWake();

private:
    std::mutex m_mutex;
    std::vector<PostedMessage> m_slots;
    std::size_t m_nHead = 0;
    std::size_t m_nCount = 0;
    int m_nWakeFd;
};
