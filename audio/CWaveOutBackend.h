#pragma once
// What lies behind the waveOut functions: the program's ALSA device, or in
// tests a virtual one (see CScopedWaveOutBackend). The free functions check
// their arguments and the format; a backend sees only well-formed calls.
#include "MMSystem.h"

class CWaveOutBackend {
public:
    virtual ~CWaveOutBackend() = default;

    virtual MMRESULT QueryFormat(const WAVEFORMATEX& format) = 0;
    virtual MMRESULT Open(HWAVEOUT* phwo, const WAVEFORMATEX& format, HWND window) = 0;
    virtual MMRESULT Close(HWAVEOUT hwo) = 0;
    virtual MMRESULT PrepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader) = 0;
    virtual MMRESULT UnprepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader) = 0;
    virtual MMRESULT Write(HWAVEOUT hwo, WAVEHDR* pHeader) = 0;
    virtual MMRESULT Pause(HWAVEOUT hwo) = 0;
    virtual MMRESULT Restart(HWAVEOUT hwo) = 0;
    virtual MMRESULT Reset(HWAVEOUT hwo) = 0;
    // Frames played since the open, never decreasing.
    virtual MMRESULT GetPosition(HWAVEOUT hwo, DWORD* pSamples) = 0;
    // Frames the device may hold taken beyond its play position.
    virtual MMRESULT GetTakeAhead(HWAVEOUT hwo, DWORD* pFrames) = 0;
};
