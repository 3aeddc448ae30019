#pragma once
// A sound card in memory, for tests. Install it for a scope with
//     CVirtualWaveOut card;
//     CScopedWaveOutBackend use(card);
// and the waveOut functions (and so CWaveOut2) play into it instead of ALSA.
//
// Its clock stands still until the test moves it: Advance(frames) plays that
// many frames from the head of the queue, in queue order, and posts one
// MM_WOM_DONE per finished header to the window given at the open, on the
// calling thread. StartRealTime() instead advances it by the wall clock on a
// thread of its own until StopRealTime(). Frames the queue could not supply
// are not played: the position stands still, and once playback has begun
// (from the first write until a reset) they count as starved.
//
// Every frame played is kept (PlayedFrames: interleaved 16-bit stereo).
// Any call can be made to fail with FailCall, and calls are counted per kind.
// One device can be open at a time; all members are safe from any thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CWaveOutBackend.h"
#include "CWaveQueue.h"

class CVirtualWaveOut : public CWaveOutBackend {
public:
    enum class ECall { Query, Open, Close, Prepare, Unprepare, Write, Pause, Restart, Reset, Position, Count };

    CVirtualWaveOut();
    ~CVirtualWaveOut() override;
    CVirtualWaveOut(const CVirtualWaveOut&) = delete;
    CVirtualWaveOut& operator=(const CVirtualWaveOut&) = delete;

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
    // The card takes each frame as it plays it.
    MMRESULT GetTakeAhead(HWAVEOUT hwo, DWORD* pFrames) override;
    // The device fails for good: MM_WOM_LOST goes to the window given at the
    // open, and nothing plays until it is closed.
    void LoseDevice();

    // From the (nAfter + 1)-th call of that kind on, every one fails with
    // result, and does nothing else, until ClearFailures.
    void FailCall(ECall call, MMRESULT result, int nAfter = 0);
    void ClearFailures();
    int CallCount(ECall call) const;
    int TotalCalls() const;

    // Plays up to nFrames frames (none while closed or paused); returns how many.
    std::size_t Advance(std::size_t nFrames);
    void StartRealTime();
    void StopRealTime();

    std::vector<std::int16_t> PlayedFrames() const;
    std::uint64_t Position() const;
    std::uint64_t StarvedFrames() const;
    bool IsOpen() const;
    bool IsPaused() const;
    HWAVEOUT Handle() const;

private:
    struct Fault {
        bool bArmed = false;
        MMRESULT result = MMSYSERR_NOERROR;
        int nCallsBefore = 0;
    };

    // Counts the call and returns its injected failure, or MMSYSERR_NOERROR.
    MMRESULT Enter(ECall call);
    // Counts the call, then checks the failure and the handle before acting.
    template <typename Action>
    MMRESULT OnDevice(ECall call, HWAVEOUT hwo, Action action);
    std::size_t PlayLocked(std::size_t nFrames);
    void RunRealTime();

    mutable std::mutex m_mutex;
    int m_nCalls[static_cast<int>(ECall::Count)] = {};
    Fault m_faults[static_cast<int>(ECall::Count)];
    std::unique_ptr<CWaveQueue> m_pQueue;
    HWAVEOUT m_hOpen = nullptr;
    std::uintptr_t m_nOpens = 0;
    DWORD m_nRate = 0;
    std::vector<std::int16_t> m_played;
    std::uint64_t m_nPosition = 0;
    std::uint64_t m_nStarved = 0;
    bool m_bStarted = false;
    bool m_bLost = false;
    HWND m_hWindow = nullptr;

    std::mutex m_clockMutex;
    std::condition_variable m_clockWake;
    bool m_bClockStop = false;
    std::thread m_clock;
};
