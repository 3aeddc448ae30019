#include "CTestWindow.h"

#include "CWaveOut2.h"

void CTestWindow::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(PostedMessage{message, wParam, lParam});
    }
    m_posted.notify_all();
}

std::vector<PostedMessage> CTestWindow::Drain()
{
    std::lock_guard lock(m_mutex);
    std::vector<PostedMessage> messages(m_queue.begin(), m_queue.end());
    m_queue.clear();
    return messages;
}

bool CTestWindow::WaitForCount(std::size_t nCount, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_posted.wait_for(lock, timeout, [&] { return m_queue.size() >= nCount; });
}

std::size_t CTestWindow::RelayTo(CWaveOut2& device)
{
    std::size_t nRequeued = 0;
    for (const PostedMessage& message : Drain()) {
        if (message.message == MM_WOM_DONE &&
            device.RequeueBuffer(reinterpret_cast<WAVEHDR*>(message.lParam)))
            ++nRequeued;
    }
    return nRequeued;
}
