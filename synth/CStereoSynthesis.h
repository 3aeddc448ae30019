#pragma once
// The tone engine: mixes its oscillators into one mono signal, applies the
// master gain, clips, converts to 16 bits and routes the result to the left
// and/or right channel of the stream that its render thread keeps written a
// fixed latency ahead of the device's play position.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "CWaveWrite.h"
#include "MMSystem.h"
#include "MessageWindow.h"
#include "Types.h"

class CWaveOut2;
class CBuffPos;
class COscillator;

class CStereoSynthesis {
public:
    CStereoSynthesis(HWND hWndOwner, int nSampleRate);
    virtual ~CStereoSynthesis();
    CStereoSynthesis(const CStereoSynthesis&) = delete;
    CStereoSynthesis& operator=(const CStereoSynthesis&) = delete;

    void AddOscillator();
    void RemoveAllOscillators();

    // Render thread. Fills the first n frames of m_pPcmBuffer, 1 ≤ n ≤
    // m_nMixFrames / 2. Must not allocate, do I/O or wait for another thread.
    void MixFrames(int n);

    // Window thread only, never the render thread: it waits for that thread
    // to finish its step before the device is reset and closed.
    void Stop();
    // Window thread only.
    void Start();
    // Like Start, but no render thread is started: the caller runs RenderStep
    // itself. For tests that drive the device clock by hand.
    void StartStepped();

    // Render thread (or a StartStepped caller). Must not allocate, do I/O or
    // wait for the window thread.
    void RenderStep();
    static DWORD RenderThreadProc(CStereoSynthesis* pEngine);

    std::int32_t m_nSampleRate;
    CWaveOut2* m_pWaveOut;
    CBuffPos* m_pWritePos;
    CBuffPos* m_pTargetPos;
    CWaveWrite m_WaveWrite;
    std::vector<COscillator*> m_arOscillators;
    float* m_pMixBuffer;
    std::int16_t* m_pPcmBuffer; // interleaved: left, right per frame
    std::int32_t m_nMixFrames;
    std::int32_t m_nBufferSize;
    std::int32_t m_nBufferCount;
    std::int32_t m_nSleepMs;
    std::int32_t m_nLatency;
    WAVEFORMATEX m_wfx;
    HWND m_hWndOwner;
    UINT m_uDeviceID;
    std::atomic<double> m_dGain;
    std::atomic<BOOL> m_bRunning;
    std::atomic<BOOL> m_bClipped;
    std::atomic<BOOL> m_bRightChannel;
    std::atomic<BOOL> m_bLeftChannel;

private:
    void Allocate();
    bool IsComplete() const;
    bool StartDevice();
    DWORD PlayedFrames();
    void SleepUnlessStopped();

    std::thread m_RenderThread;
    std::mutex m_SleepLock;
    std::condition_variable m_SleepWake;
    // The last position the device reported, kept when a query fails.
    DWORD m_nPlayed;
};
