#pragma once
// Narrow-band masking noise for the ear opposite the tone: one period of
// noise with a flat spectrum over the band around the test frequency,
// computed off the render thread, and played in a loop with its own
// raised-cosine ramps on and off.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CMaskingNoise {
public:
    // 2^17 frames: a period of about 3 s, and bins 0.34 Hz apart at 44100 Hz.
    static constexpr std::int32_t kPeriodFrames = 1 << 17;

    explicit CMaskingNoise(int nSampleRate);

    // Window thread. Computes the noise of the band around the frequency (a
    // few ms) and hands it to the render thread, which it waits for at most
    // one block. Throws std::bad_alloc.
    void SetBand(double dCentreHz);
    // Any thread: the noise ramps on or off.
    void SetGate(bool bOn);
    // Any thread: on, or its ramp down not over yet.
    bool IsSounding() const;
    // Only while no render thread runs: the ramp starts from silence again,
    // so a noise left on never begins at full level.
    void Silence();

    // Render thread. Writes channel m_nEar of the n interleaved 16-bit frames
    // of pPcm: the noise, plus pMix's sample when bMixOnEar. Must not
    // allocate, do I/O or wait for anything but the lock SetBand holds for a
    // swap.
    void Mix(std::int16_t* pPcm, const float* pMix, bool bMixOnEar, int n);

    // Peak of a sine of the same power: the noise's level in dBFS is
    // 20·log10 of it. Changes glide over about 10 ms.
    std::atomic<double> m_dAmplitude;
    // 0 = left, 1 = right.
    std::atomic<std::int32_t> m_nEar;

private:
    double NextEnvelope(bool bGate);

    std::int32_t m_nSampleRate;
    std::int32_t m_nRampLength;
    double m_dGlide;
    std::atomic<bool> m_bGate;
    // Render thread's: the ramp's position, 0 silent … m_nRampLength full.
    std::int32_t m_nRampPos;
    std::atomic<bool> m_bRamping;
    double m_dLevel;
    std::size_t m_nPos;
    std::vector<float> m_period;
    std::mutex m_Lock;
};
