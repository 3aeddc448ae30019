#include "MMSystem.h"

#include <exception>

#include "CScopedWaveOutBackend.h"
#include "CTimerService.h"

namespace {

// The one format the program plays: 16-bit interleaved stereo PCM.
bool IsPlayableFormat(const WAVEFORMATEX& format)
{
    return format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels == 2 &&
           format.wBitsPerSample == 16 && format.nBlockAlign == 4 &&
           format.nSamplesPerSec >= 8000 && format.nSamplesPerSec <= 192000;
}

CWaveOutBackend& Backend()
{
    return CScopedWaveOutBackend::Current();
}

} // namespace

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx,
                     DWORD_PTR dwCallback, DWORD_PTR /*dwInstance*/, DWORD fdwOpen)
{
    if (pwfx == nullptr)
        return MMSYSERR_INVALPARAM;
    // One output: the system's default.
    if (uDeviceID != WAVE_MAPPER && uDeviceID != 0)
        return MMSYSERR_BADDEVICEID;
    if (!IsPlayableFormat(*pwfx))
        return WAVERR_BADFORMAT;
    if (!(fdwOpen & WAVE_FORMAT_QUERY) && phwo == nullptr)
        return MMSYSERR_INVALPARAM;
    const HWND window = (fdwOpen & CALLBACK_WINDOW) ? reinterpret_cast<HWND>(dwCallback) : nullptr;
    // The caller's handle is written only on success. A thread or a block that
    // could not be had surfaces as an exception; the backend has undone its
    // half-made device by then.
    HWAVEOUT hwo = nullptr;
    MMRESULT result = MMSYSERR_NOERROR;
    try {
        if (fdwOpen & WAVE_FORMAT_QUERY)
            return Backend().QueryFormat(*pwfx);
        result = Backend().Open(&hwo, *pwfx, window);
    } catch (const std::exception&) {
        return MMSYSERR_NOMEM;
    }
    if (result == MMSYSERR_NOERROR)
        *phwo = hwo;
    return result;
}

MMRESULT waveOutClose(HWAVEOUT hwo)
{
    return Backend().Close(hwo);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT /*cbwh*/)
{
    if (pwh == nullptr)
        return MMSYSERR_INVALPARAM;
    return Backend().PrepareHeader(hwo, pwh);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT /*cbwh*/)
{
    if (pwh == nullptr)
        return MMSYSERR_INVALPARAM;
    return Backend().UnprepareHeader(hwo, pwh);
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT /*cbwh*/)
{
    if (pwh == nullptr)
        return MMSYSERR_INVALPARAM;
    return Backend().Write(hwo, pwh);
}

MMRESULT waveOutPause(HWAVEOUT hwo)
{
    return Backend().Pause(hwo);
}

MMRESULT waveOutRestart(HWAVEOUT hwo)
{
    return Backend().Restart(hwo);
}

MMRESULT waveOutReset(HWAVEOUT hwo)
{
    return Backend().Reset(hwo);
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* pmmt, UINT /*cbmmt*/)
{
    if (pmmt == nullptr)
        return MMSYSERR_INVALPARAM;
    DWORD nSamples = 0;
    const MMRESULT result = Backend().GetPosition(hwo, &nSamples);
    if (result != MMSYSERR_NOERROR)
        return result;
    // Samples is the only kind this device keeps; any other request gets it too.
    pmmt->wType = TIME_SAMPLES;
    pmmt->u.sample = nSamples;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetTakeAhead(HWAVEOUT hwo, DWORD* pFrames)
{
    if (pFrames == nullptr)
        return MMSYSERR_INVALPARAM;
    return Backend().GetTakeAhead(hwo, pFrames);
}

MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT /*cbtc*/)
{
    if (ptc == nullptr)
        return TIMERR_NOCANDO;
    *ptc = CTimerService::Instance().DevCaps();
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod)
{
    return CTimerService::Instance().BeginPeriod(uPeriod);
}

MMRESULT timeEndPeriod(UINT uPeriod)
{
    return CTimerService::Instance().EndPeriod(uPeriod);
}

UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                  UINT fuEvent)
{
    // No thread or no memory for the timer: it was not set, and nothing of it is left.
    try {
        return CTimerService::Instance().SetEvent(uDelay, uResolution, lpTimeProc, dwUser, fuEvent);
    } catch (const std::exception&) {
        return 0;
    }
}

MMRESULT timeKillEvent(UINT uTimerID)
{
    return CTimerService::Instance().KillEvent(uTimerID);
}
