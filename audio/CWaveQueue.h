#pragma once
// The queue of written headers of one open wave device, in write order, with
// the header flag rules shared by every backend. Guarded by its own mutex, so
// the window thread may prepare, write and reset while the device thread takes.
#include <cstddef>
#include <functional>
#include <mutex>

#include "MMSystem.h"

class CWaveQueue {
public:
    // onWrite is called (window thread, outside the lock) after every write,
    // so a sleeping device thread can be woken.
    CWaveQueue(HWAVEOUT hwo, HWND window, UINT nFrameBytes, std::function<void()> onWrite);
    CWaveQueue(const CWaveQueue&) = delete;
    CWaveQueue& operator=(const CWaveQueue&) = delete;

    MMRESULT Prepare(WAVEHDR* pHeader);
    MMRESULT Unprepare(WAVEHDR* pHeader);
    MMRESULT Write(WAVEHDR* pHeader);

    void SetPaused(bool bPaused);
    bool IsPaused() const;
    bool IsEmpty() const;

    // Device thread. Copies up to nFrames frames from the head of the queue into
    // pDest and returns how many it copied: fewer when the queue runs dry, none
    // while paused. The copied bytes are zeroed in their header. Each header whose last byte is taken is marked done and its
    // notice posted. Allocates nothing and never waits for the window thread:
    // holding the queue's lock, it relies on the window's Post not blocking.
    std::size_t Take(BYTE* pDest, std::size_t nFrames);

    // Hands every queued header back marked done, one notice each, in order.
    void ReturnAll();

private:
    void Finish(WAVEHDR* pHeader);

    const HWAVEOUT m_hWaveOut;
    const HWND m_hWindow;
    const UINT m_nFrameBytes;
    const std::function<void()> m_onWrite;

    mutable std::mutex m_mutex;
    WAVEHDR* m_pHead = nullptr;
    WAVEHDR* m_pTail = nullptr;
    DWORD m_nHeadOffset = 0;
    bool m_bPaused = false;
};
