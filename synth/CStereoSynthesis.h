#pragma once
// The tone engine: mixes its oscillators into one mono signal, applies the
// master gain, clips, converts to 16 bits (with dither while a tone below the
// slider's floor sounds) and routes the result to the left and/or right
// channel of the stream that its render thread keeps written a fixed latency
// ahead of the device's play position.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "CGateQueue.h"
#include "CMaskingNoise.h"
#include "CPcmQuantizer.h"
#include "CTickGrid.h"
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

    // An oscillator sounding with a smaller amplitude than this (the slider's
    // floor, −60 dBFS) but above 0 dithers the block it sounds in.
    static constexpr double DITHER_BELOW = 0.001;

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

    // Presentation timing, window thread. With m_nTickInterval set before
    // Start, the stream is silent for the first m_nLatency frames and the
    // presentation begins there, its tick k acting at TickFrame(k). The render
    // thread holds before the frame of the next tick (SetHorizon) until that
    // tick's changes are in, or until the device would need the frames.
    std::uint32_t TickFrame(int k) const;
    // The oscillator's gate switches at that frame of the stream; at once when
    // the engine is not running, or when the frame is already written (late).
    void SetGateAt(COscillator* pOscillator, std::uint32_t nFrame, BOOL bOn);
    // Tick k is carried out: nothing changes before the next tick's frame.
    void EndTick(int k);
    // The gate the oscillator has been told to reach, applied yet or not.
    BOOL CommandedGate(const COscillator* pOscillator) const;
    // Window thread, after Stop: the stream frame where the stop's fade began.
    // Each oscillator's m_Bursts holds the bursts played before it, the one
    // cut there ending at it; TickFrame(0) is where the presentation began.
    std::uint32_t StopFrame() const;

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
    // The masked search's noise, in the ear opposite the tone; silent unless
    // gated on, so the channels' samples are those of the tone alone.
    CMaskingNoise m_MaskingNoise;
    // Presentation interval in ms for the tick grid; 0 lets the stream run free.
    std::int32_t m_nTickInterval;
    // Gate changes that arrived after their frame was written.
    std::atomic<std::uint64_t> m_nLateGates;
    // Render steps that came too late to write ahead of the device: their
    // frames played as silence.
    std::atomic<std::uint64_t> m_nGaps;

private:
    void Allocate();
    bool IsComplete() const;
    bool StartDevice();
    DWORD PlayedFrames();
    void SleepUnlessStopped();
    void BeginPresentation();
    std::uint32_t RenderLimit(std::uint32_t nTarget) const;
    void SkipLateFrames(std::uint32_t nPlayed);
    void RenderOscillators(int nFrom, int nTo);
    void ApplyDueGates(std::uint32_t nFrame);
    void MarkDither(int nFrom, int nTo);
    void PostClipNotice();
    void FadeOutAhead();
    void WriteUpTo(std::uint32_t nTarget);
    void ReadTakeAhead();

    std::thread m_RenderThread;
    std::mutex m_SleepLock;
    std::condition_variable m_SleepWake;
    // Set by a tick so that a render thread holding for it goes on at once.
    bool m_bKick = false;
    // The last position the device reported, kept when a query fails.
    DWORD m_nPlayed;

    // Frames the device may take beyond its play position; with one render
    // step more, the guard: the ring beyond it can be written in time.
    std::int32_t m_nTakeAhead;
    std::int32_t m_nGuard;
    // Frames of a fade-out when a stop cuts into a tone.
    std::int32_t m_nStopFade;
    // Render thread's own: the stream frame of m_pMixBuffer[0] in MixFrames.
    std::uint32_t m_nMixFrom;
    // Frames before this one are silence: the presentation has not begun.
    std::uint32_t m_nOrigin;
    std::uint32_t m_nStopFrame;
    // Render thread's own: the first step has written the lead.
    bool m_bPrimed;
    BOOL m_bClipPosted;
    // Render thread's own: the frames of the block being mixed in which a tone
    // below the floor sounds, [from, to).
    std::int32_t m_nDitherFrom;
    std::int32_t m_nDitherTo;
    CPcmQuantizer m_quantizer;
    CGateQueue m_gates;
    CTickGrid m_grid;
    std::atomic<std::uint32_t> m_nHorizon;
    std::atomic<bool> m_bHold;
};
