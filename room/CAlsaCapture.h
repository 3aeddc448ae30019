#pragma once
// ALSA's "default" capture device, mono, 16 bits, at a given rate: the desktop's
// sound server's default source. Non-blocking reads with a bounded wait, so
// the thread that reads it sees its stop flag. Capture thread only.
#include <cstdint>

typedef struct _snd_pcm snd_pcm_t;

class CAlsaCapture {
public:
    CAlsaCapture() = default;
    ~CAlsaCapture();
    CAlsaCapture(const CAlsaCapture&) = delete;
    CAlsaCapture& operator=(const CAlsaCapture&) = delete;

    bool Open(int nRate);
    // Waits up to nWaitMs for sound and reads what there is, at most nMax
    // frames: the count, 0 when none came, −1 when the device failed for good.
    int Read(std::int16_t* pDest, int nMax, int nWaitMs);
    // Frames captured and not read yet.
    int Delay() const;

private:
    snd_pcm_t* m_pPcm = nullptr;
    int m_nRate = 0;
};
