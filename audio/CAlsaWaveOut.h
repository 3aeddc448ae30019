#pragma once
// The program's wave output: every open device is a CAlsaWaveDevice on ALSA's
// "default" PCM. A handle is valid from its open until its close.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "CAlsaWaveDevice.h"
#include "CWaveOutBackend.h"

class CAlsaWaveOut : public CWaveOutBackend {
public:
    MMRESULT QueryFormat(const WAVEFORMATEX& format) override;
    MMRESULT Open(HWAVEOUT* phwo, const WAVEFORMATEX& format, HWND window) override;
    MMRESULT Close(HWAVEOUT hwo) override;
    MMRESULT PrepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader) override;
    MMRESULT UnprepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader) override;
    MMRESULT Write(HWAVEOUT hwo, WAVEHDR* pHeader) override;
    MMRESULT Pause(HWAVEOUT hwo) override;
    MMRESULT Restart(HWAVEOUT hwo) override;
    MMRESULT Reset(HWAVEOUT hwo) override;
    MMRESULT GetPosition(HWAVEOUT hwo, DWORD* pSamples) override;
    MMRESULT GetTakeAhead(HWAVEOUT hwo, DWORD* pFrames) override;

    // ALSA underruns of an open device since its open; 0 for an unknown handle.
    std::uint64_t Underruns(HWAVEOUT hwo);

private:
    CAlsaWaveDevice* Find(HWAVEOUT hwo);
    MMRESULT Control(HWAVEOUT hwo, void (CAlsaWaveDevice::*pAction)());

    std::mutex m_mutex;
    std::vector<std::unique_ptr<CAlsaWaveDevice>> m_devices;
};
