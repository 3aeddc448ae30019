#pragma once
// Wave output and multimedia timers: the records, constants and functions the
// program calls, implemented here on ALSA and std::thread.
// None of them shows a message or waits for the window thread, and none makes
// a call into ALSA on the caller's thread: waveOutOpen waits for its device
// thread (or a helper) with a bound, waveOutPause and waveOutReset wait for the
// device thread briefly, waveOutClose at most as briefly.
#include "MessageWindow.h"
#include "Types.h"

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
// Our own: the sound server did not answer in time (see CBoundedCall).
constexpr MMRESULT MMSYSERR_NOTRESPONDING = 0x100;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

// dwFlags bits.
constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;

struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
    } u;
};

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};

// An open device. Opaque to callers; null means "no device".
struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

// fdwOpen flags.
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x00000001;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;

// Posted to the CALLBACK_WINDOW target (an HWND cast to DWORD_PTR) once per
// header finished or handed back by waveOutReset:
// wParam = (WPARAM)HWAVEOUT, lParam = (LPARAM)WAVEHDR*.
constexpr UINT MM_WOM_DONE = 0x3BD;
// Our own notice, posted once to the same window when an open device fails
// for good (its server gone, the device unplugged): wParam = (WPARAM)HWAVEOUT.
// The device plays nothing more; it is still reset and closed as usual.
constexpr UINT MM_WOM_LOST = 0x3BF;
// Our own notice, posted once to the same window when an open device's sound
// server has stopped (ALSA has had no room for 3 s while it plays):
// wParam = (WPARAM)HWAVEOUT. The device is still reset and closed as usual,
// without waiting for it; its thread ends when the server answers again.
constexpr UINT MM_WOM_STUCK = 0x3C0;

// Size arguments (cbwh, cbmmt, cbtc) are accepted as given and not checked.
MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx,
                     DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveOutPause(HWAVEOUT hwo);
MMRESULT waveOutRestart(HWAVEOUT hwo);
MMRESULT waveOutReset(HWAVEOUT hwo);
// TIME_SAMPLES: frames played since the open, never decreasing.
MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* pmmt, UINT cbmmt);
// Our own: the most frames the open device takes from its queue beyond its
// play position. A writer that keeps further ahead than that is never late.
MMRESULT waveOutGetTakeAhead(HWAVEOUT hwo, DWORD* pFrames);

using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                                DWORD_PTR dw2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;

MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc);
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
// The callback runs on a thread of the timer service, never the caller's.
// Returns the timer id, 0 on failure.
UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                  UINT fuEvent);
// Once this returns, no further callback of that timer starts; called from
// inside the timer's own callback, the current one is the last.
MMRESULT timeKillEvent(UINT uTimerID);
