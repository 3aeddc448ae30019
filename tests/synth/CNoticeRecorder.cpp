#include "CNoticeRecorder.h"

#include "CWaveOut2.h"
#include "MMSystem.h"

void CNoticeRecorder::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(m_mutex);
    m_notices.push_back({message, wParam, lParam, std::this_thread::get_id()});
    if (message == MM_WOM_DONE)
        m_pendingDone.push_back(lParam);
}

int CNoticeRecorder::RequeueDone(CWaveOut2& device)
{
    std::deque<LPARAM> pending;
    {
        // Taken out first: the device may post again while a header is queued.
        std::lock_guard lock(m_mutex);
        pending.swap(m_pendingDone);
    }
    for (const LPARAM lParam : pending)
        device.RequeueBuffer(reinterpret_cast<WAVEHDR*>(lParam));
    return static_cast<int>(pending.size());
}

std::vector<CNoticeRecorder::Notice> CNoticeRecorder::Notices(UINT message) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Notice> result;
    for (const Notice& notice : m_notices) {
        if (notice.message == message)
            result.push_back(notice);
    }
    return result;
}

std::size_t CNoticeRecorder::Count(UINT message) const
{
    return Notices(message).size();
}

bool CNoticeRecorder::WaitForMore(UINT message, std::size_t nSeen, std::chrono::milliseconds deadline) const
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (Count(message) <= nSeen) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
