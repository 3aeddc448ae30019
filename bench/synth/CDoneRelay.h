#pragma once
// The main window's part for a program without one: hands each done notice of
// the device back to it while the engine runs, and sleeps in between.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "MessageWindow.h"

class CStereoSynthesis;

class CDoneRelay : public CMessageWindow {
public:
    void Post(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Re-queues done notices as they arrive until the time is up.
    void RelayFor(CStereoSynthesis& engine, std::chrono::steady_clock::duration duration);

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<LPARAM> m_done;
};
