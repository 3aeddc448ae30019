#include "CAlsaWaveOut.h"

#include <algorithm>
#include <new>

MMRESULT CAlsaWaveOut::QueryFormat(const WAVEFORMATEX& format)
{
    return CAlsaWaveDevice::Query(format);
}

MMRESULT CAlsaWaveOut::Open(HWAVEOUT* phwo, const WAVEFORMATEX& format, HWND window)
{
    std::unique_ptr<CAlsaWaveDevice> pDevice(new (std::nothrow) CAlsaWaveDevice(window));
    if (!pDevice)
        return MMSYSERR_NOMEM;
    const MMRESULT result = pDevice->Open(format);
    if (result != MMSYSERR_NOERROR) {
        // A thread stuck in its open keeps the device and deletes it itself.
        if (!pDevice->Shutdown())
            pDevice.release();
        return result;
    }
    *phwo = pDevice->Handle();
    std::lock_guard lock(m_mutex);
    m_devices.push_back(std::move(pDevice));
    return MMSYSERR_NOERROR;
}

MMRESULT CAlsaWaveOut::Close(HWAVEOUT hwo)
{
    std::unique_ptr<CAlsaWaveDevice> pDevice;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_devices.begin(), m_devices.end(),
                               [hwo](const auto& p) { return p->Handle() == hwo; });
        if (it == m_devices.end())
            return MMSYSERR_INVALHANDLE;
        pDevice = std::move(*it);
        m_devices.erase(it);
    }
    // Ending the device thread happens outside the lock. A thread stuck in
    // the sound server keeps its device and deletes it when the call returns:
    // for the caller the handle is closed either way.
    if (!pDevice->Shutdown())
        pDevice.release();
    return MMSYSERR_NOERROR;
}

MMRESULT CAlsaWaveOut::PrepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader)
{
    CAlsaWaveDevice* pDevice = Find(hwo);
    return pDevice != nullptr ? pDevice->Queue().Prepare(pHeader) : MMSYSERR_INVALHANDLE;
}

MMRESULT CAlsaWaveOut::UnprepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader)
{
    CAlsaWaveDevice* pDevice = Find(hwo);
    return pDevice != nullptr ? pDevice->Queue().Unprepare(pHeader) : MMSYSERR_INVALHANDLE;
}

MMRESULT CAlsaWaveOut::Write(HWAVEOUT hwo, WAVEHDR* pHeader)
{
    CAlsaWaveDevice* pDevice = Find(hwo);
    return pDevice != nullptr ? pDevice->Queue().Write(pHeader) : MMSYSERR_INVALHANDLE;
}

MMRESULT CAlsaWaveOut::Pause(HWAVEOUT hwo)
{
    return Control(hwo, &CAlsaWaveDevice::Pause);
}

MMRESULT CAlsaWaveOut::Restart(HWAVEOUT hwo)
{
    return Control(hwo, &CAlsaWaveDevice::Restart);
}

MMRESULT CAlsaWaveOut::Reset(HWAVEOUT hwo)
{
    return Control(hwo, &CAlsaWaveDevice::Reset);
}

MMRESULT CAlsaWaveOut::GetPosition(HWAVEOUT hwo, DWORD* pSamples)
{
    CAlsaWaveDevice* pDevice = Find(hwo);
    if (pDevice == nullptr)
        return MMSYSERR_INVALHANDLE;
    *pSamples = pDevice->Position();
    return MMSYSERR_NOERROR;
}

MMRESULT CAlsaWaveOut::GetTakeAhead(HWAVEOUT hwo, DWORD* pFrames)
{
    CAlsaWaveDevice* pDevice = Find(hwo);
    if (pDevice == nullptr)
        return MMSYSERR_INVALHANDLE;
    *pFrames = pDevice->TakeAhead();
    return MMSYSERR_NOERROR;
}

std::uint64_t CAlsaWaveOut::Underruns(HWAVEOUT hwo)
{
    CAlsaWaveDevice* pDevice = Find(hwo);
    return pDevice != nullptr ? pDevice->Underruns() : 0;
}

MMRESULT CAlsaWaveOut::Control(HWAVEOUT hwo, void (CAlsaWaveDevice::*pAction)())
{
    CAlsaWaveDevice* pDevice = Find(hwo);
    if (pDevice == nullptr)
        return MMSYSERR_INVALHANDLE;
    (pDevice->*pAction)();
    return MMSYSERR_NOERROR;
}

CAlsaWaveDevice* CAlsaWaveOut::Find(HWAVEOUT hwo)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_devices.begin(), m_devices.end(),
                           [hwo](const auto& p) { return p->Handle() == hwo; });
    return it != m_devices.end() ? it->get() : nullptr;
}
