#pragma once
// One wave output device with a fixed ring of PCM buffers that stay queued
// and circulate in index order. Frame n of the stream lives at buffer
// (n / F) mod count, offset n mod F, where F is the frames per buffer.
//
// Every operation runs on the window thread except WriteFrames, which the
// render thread calls while the device plays (it must not allocate or lock).
#include "CWaveBuff.h"
#include "MMSystem.h"

class CWaveOut2 {
public:
    CWaveOut2(const WAVEFORMATEX* pFormat, UINT uDeviceID, int nBufferSize, int nBufferCount);
    // Neither resets nor closes the device: the owner does that first.
    virtual ~CWaveOut2();
    CWaveOut2(const CWaveOut2&) = delete;
    CWaveOut2& operator=(const CWaveOut2&) = delete;

    BOOL QueryFormat();
    BOOL Open(HWND hWnd);
    BOOL QueueBuffers();
    // For a done notice: queues the header again, unchanged.
    BOOL RequeueBuffer(WAVEHDR* pHeader);
    void Reset();
    BOOL Close();
    // Render thread: copies nFrames frames into the ring from (nBuffer, nOffset).
    void WriteFrames(int nBuffer, int nOffset, const void* pFrames, int nFrames);
    // Whoever writes the ring (the render thread, or its owner once it has
    // gone), on frames the device has not taken yet: fades the nFrames frames
    // from (nBuffer, nOffset) out over the first nFadeFrames and silences the rest.
    void FadeOutFrames(int nBuffer, int nOffset, int nFrames, int nFadeFrames);
    bool IsSilent(int nBuffer, int nOffset, int nFrames) const;

    HWAVEOUT m_hWaveOut;
    UINT m_uDeviceID;
    const WAVEFORMATEX* m_pFormat;
    CWaveBuff* m_pBuff;

private:
    bool IsOwnHeader(const WAVEHDR* pHeader) const;
    int FramesPerBuffer() const;
    // Calls visit(first sample, frame count) for each stretch of the ring that
    // nFrames frames from (nBuffer, nOffset) cover, in stream order.
    template <class Visit>
    void ForEachSpan(int nBuffer, int nOffset, int nFrames, Visit visit) const;
};
