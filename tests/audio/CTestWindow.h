#pragma once
// Stands in for the main window: keeps every posted message until the test
// thread takes it, as a window's message queue does.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "MessageWindow.h"

class CWaveOut2;

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class CTestWindow : public CMessageWindow {
public:
    void Post(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Everything posted so far, oldest first; the queue is left empty.
    std::vector<PostedMessage> Drain();
    // Waits until at least nCount messages are queued, or the timeout passes.
    bool WaitForCount(std::size_t nCount, std::chrono::milliseconds timeout);
    // Hands every queued done notice back to the device, as the main window
    // does while the engine plays; returns how many re-queues succeeded.
    std::size_t RelayTo(CWaveOut2& device);

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<PostedMessage> m_queue;
};
