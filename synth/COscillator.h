#pragma once
// One gated tone: a periodic waveform with exponential attack and release
// ramps over 120 dB, added block by block into a mono mix buffer.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "CBurstLog.h"
#include "Types.h"

class COscillator {
public:
    explicit COscillator(int nSampleRate);
    virtual ~COscillator();

    // Any thread. Waits at most for the block that Render is computing.
    void SetGate(BOOL bOn);
    // Any thread: a release still under way ends here, silently.
    void EndRelease();
    // SetGate at stream frame nFrame, which the burst log records. Only its
    // writer calls it: the render thread, or any thread while the engine stops.
    void SetGateAtFrame(BOOL bOn, std::uint32_t nFrame);
    // The engine stopped at stream frame nFrame: the burst log keeps what played
    // before it. Only while no render thread runs.
    void CutBurstAt(std::uint32_t nFrame);

    // Render thread. Adds nFrames samples to pMix[0 … nFrames−1] and returns
    // how many of them sound: fewer when a release ends within them.
    // Must not allocate, do I/O or wait for anything but the gate lock,
    // which SetGate holds only for a few assignments.
    int Render(float* pMix, int nFrames);

    static double Triangle(double x);

    std::int32_t m_nSampleRate;
    std::atomic<double> m_dFrequency;
    std::atomic<double> m_dAmplitude;
    std::atomic<std::int32_t> m_nWaveform;

    // The gate-and-ramp group: changed by SetGate and by Render under
    // m_GateLock only. m_bGate and m_bRelease are atomic as well so that the
    // engine may ask whether to render without taking the lock.
    double m_dPhase;
    std::int32_t m_nRampLength;
    std::int32_t m_nRampPos;
    double m_dRampCoef;
    std::atomic<BOOL> m_bGate;
    BOOL m_bAttack;
    std::atomic<BOOL> m_bRelease;
    // The largest sample of the burst since the gate opened.
    double m_dBurstPeak;

    // What each burst played: its frames and its peak level. Any thread may
    // read it; see CBurstLog for who writes.
    CBurstLog m_Bursts;

    // The attack's (and release's) length in frames at this oscillator's rate.
    std::int32_t RampLength(double dFrequency) const;

private:
    double Shape(double x) const;
    double PhaseStep() const;
    double PeakBefore(std::int32_t nFrames) const;

    std::mutex m_GateLock;
};
