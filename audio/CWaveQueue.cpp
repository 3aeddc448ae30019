#include "CWaveQueue.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "SharedPcm.h"

CWaveQueue::CWaveQueue(HWAVEOUT hwo, HWND window, UINT nFrameBytes, std::function<void()> onWrite)
    : m_hWaveOut(hwo), m_hWindow(window), m_nFrameBytes(nFrameBytes), m_onWrite(std::move(onWrite))
{
}

MMRESULT CWaveQueue::Prepare(WAVEHDR* pHeader)
{
    if (pHeader == nullptr)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m_mutex);
    if (pHeader->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pHeader->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT CWaveQueue::Unprepare(WAVEHDR* pHeader)
{
    if (pHeader == nullptr)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m_mutex);
    if (pHeader->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pHeader->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT CWaveQueue::Write(WAVEHDR* pHeader)
{
    if (pHeader == nullptr)
        return MMSYSERR_INVALPARAM;
    {
        std::lock_guard lock(m_mutex);
        if (!(pHeader->dwFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        if (pHeader->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        pHeader->dwFlags = (pHeader->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        pHeader->lpNext = nullptr;
        if (m_pTail == nullptr)
            m_pHead = pHeader;
        else
            m_pTail->lpNext = pHeader;
        m_pTail = pHeader;
    }
    if (m_onWrite)
        m_onWrite();
    return MMSYSERR_NOERROR;
}

void CWaveQueue::SetPaused(bool bPaused)
{
    std::lock_guard lock(m_mutex);
    m_bPaused = bPaused;
}

bool CWaveQueue::IsPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_bPaused;
}

bool CWaveQueue::IsEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_pHead == nullptr;
}

std::size_t CWaveQueue::Take(BYTE* pDest, std::size_t nFrames)
{
    std::lock_guard lock(m_mutex);
    if (m_bPaused)
        return 0;
    // Counted in bytes: a frame may straddle two headers.
    const std::size_t nWanted = nFrames * m_nFrameBytes;
    std::size_t nCopied = 0;
    while (m_pHead != nullptr && nCopied < nWanted) {
        const std::size_t nLeft = m_pHead->dwBufferLength - m_nHeadOffset;
        const std::size_t nChunk = std::min(nLeft, nWanted - nCopied);
        if (nChunk > 0) {
            BYTE* pTaken = reinterpret_cast<BYTE*>(m_pHead->lpData) + m_nHeadOffset;
            SharedPcm::CopyOut(pDest + nCopied, pTaken, nChunk);
            // Taken bytes turn to silence until they are written again: a
            // late writer leaves a gap, never the sound of a lap ago.
            SharedPcm::Clear(pTaken, nChunk);
        }
        nCopied += nChunk;
        m_nHeadOffset += static_cast<DWORD>(nChunk);
        if (m_nHeadOffset == m_pHead->dwBufferLength) {
            WAVEHDR* pDone = m_pHead;
            m_pHead = pDone->lpNext;
            if (m_pHead == nullptr)
                m_pTail = nullptr;
            m_nHeadOffset = 0;
            Finish(pDone);
        }
    }
    return nCopied / m_nFrameBytes;
}

void CWaveQueue::ReturnAll()
{
    std::lock_guard lock(m_mutex);
    while (m_pHead != nullptr) {
        WAVEHDR* pDone = m_pHead;
        m_pHead = pDone->lpNext;
        Finish(pDone);
    }
    m_pTail = nullptr;
    m_nHeadOffset = 0;
}

void CWaveQueue::Finish(WAVEHDR* pHeader)
{
    pHeader->lpNext = nullptr;
    // The window thread reads the flags without the lock when a late notice
    // names a header that is queued again.
    std::atomic_ref(pHeader->dwFlags).store((pHeader->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE, std::memory_order_release);
    PostMessage(m_hWindow, MM_WOM_DONE, reinterpret_cast<WPARAM>(m_hWaveOut),
                reinterpret_cast<LPARAM>(pHeader));
}
