#pragma once
// Stands in for the main window: records every posted message with the thread
// that posted it, and hands the device's done notices back to the device as
// the window does, on the test's own thread.
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "MessageWindow.h"

class CWaveOut2;

class CNoticeRecorder : public CMessageWindow {
public:
    struct Notice {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::thread::id poster;
    };

    void Post(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Re-queues every done notice received so far; returns how many.
    int RequeueDone(CWaveOut2& device);

    std::vector<Notice> Notices(UINT message) const;
    std::size_t Count(UINT message) const;
    // Polls until more than nSeen notices of that kind arrived; false after the deadline.
    bool WaitForMore(UINT message, std::size_t nSeen, std::chrono::milliseconds deadline) const;

private:
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    std::deque<LPARAM> m_pendingDone;
};
