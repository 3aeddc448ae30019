#pragma once
// Test seam: while an object of this class lives, the waveOut functions go to
// the given backend instead of ALSA. Install and remove it on the test's own
// thread while no device is open. Scopes nest.
#include "CWaveOutBackend.h"

class CScopedWaveOutBackend {
public:
    explicit CScopedWaveOutBackend(CWaveOutBackend& backend);
    ~CScopedWaveOutBackend();
    CScopedWaveOutBackend(const CScopedWaveOutBackend&) = delete;
    CScopedWaveOutBackend& operator=(const CScopedWaveOutBackend&) = delete;

    // The backend the waveOut functions use now: ALSA unless a scope is active.
    static CWaveOutBackend& Current();

private:
    CWaveOutBackend* m_pPrevious;
};
