#include "CDoneRelay.h"

#include "CStereoSynthesis.h"
#include "CWaveOut2.h"
#include "MMSystem.h"

void CDoneRelay::Post(UINT message, WPARAM, LPARAM lParam)
{
    if (message != MM_WOM_DONE)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_done.push_back(lParam);
    }
    m_arrived.notify_one();
}

void CDoneRelay::RelayFor(CStereoSynthesis& engine, std::chrono::steady_clock::duration duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(m_mutex);
    while (std::chrono::steady_clock::now() < until) {
        m_arrived.wait_until(lock, until, [this] { return !m_done.empty(); });
        while (!m_done.empty()) {
            const LPARAM lParam = m_done.front();
            m_done.pop_front();
            lock.unlock();
            if (engine.m_bRunning)
                engine.m_pWaveOut->RequeueBuffer(reinterpret_cast<WAVEHDR*>(lParam));
            lock.lock();
        }
    }
}
