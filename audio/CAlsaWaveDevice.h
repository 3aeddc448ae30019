#pragma once
// One open wave device on ALSA's "default" PCM: 16-bit stereo, a 40 ms buffer
// in two 20 ms periods, fed by a device thread from the device's header queue.
// The thread takes each header's bytes only as ALSA has room for them, so it
// never holds more than about 40 ms ahead of the play position.
#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "CWaveQueue.h"

class CAlsaWaveDevice {
public:
    // Opens "default" with the format and closes it again, on a helper thread.
    static MMRESULT Query(const WAVEFORMATEX& format);

    explicit CAlsaWaveDevice(HWND window);
    // Ends the device thread; call Shutdown first.
    ~CAlsaWaveDevice();
    CAlsaWaveDevice(const CAlsaWaveDevice&) = delete;
    CAlsaWaveDevice& operator=(const CAlsaWaveDevice&) = delete;

    // Starts the device thread, which opens the PCM, and waits for it with a
    // bound; called once, before any other call. Shutdown follows a failure too.
    MMRESULT Open(const WAVEFORMATEX& format);
    // Ends the device thread, which drops and closes the PCM. False when the
    // thread is still inside ALSA (stuck, or slow to close): it then owns
    // this object and deletes it once it ends, so the caller must let go of it.
    bool Shutdown();

    HWAVEOUT Handle();
    CWaveQueue& Queue() { return m_queue; }
    // Pause and Reset return once ALSA has dropped what it held, or after a
    // bounded wait when the device thread does not answer; nothing of this
    // device is waited for again then.
    void Pause();
    void Restart();
    void Reset();
    // Also orders the caller's earlier writes into queued buffers before the
    // device thread takes them (see m_nPositionReads).
    DWORD Position();
    std::uint64_t Underruns() const;
    // ALSA's buffer, or more once the device has been further ahead.
    DWORD TakeAhead() const;

private:
    static int OpenPcm(const WAVEFORMATEX& format, snd_pcm_t** ppPcm);
    static int SetHardware(snd_pcm_t* pPcm, const WAVEFORMATEX& format);
    static int SetSoftware(snd_pcm_t* pPcm);
    static MMRESULT QueryNow(const WAVEFORMATEX& format);

    // Device thread. Must not allocate once open, lock for long, wait for the
    // window thread or do I/O other than ALSA's (its only messages are posted
    // notices), and never holds a lock that the window thread takes across a
    // call into ALSA. It sleeps in poll until ALSA has room or it is woken; the
    // stop flag, a drop request and a new header all wake it.
    void Run(WAVEFORMATEX format);
    MMRESULT OpenOnThread(const WAVEFORMATEX& format);
    void ClosePcm();
    void Exit();
    void Feed();
    void NoteTakeAhead();
    void Drop();
    void UpdatePosition();
    void NoteProgress(bool bRoom);
    void Recover(int nError);
    void MarkLost();
    void Wait(bool bForPcm, int nTimeoutMs);

    void RequestDrop(bool bDiscardPending);
    // Under m_dropMutex: the thread keeps the device and deletes it when it ends.
    void LeaveToThread();
    void Wake();

    snd_pcm_t* m_pPcm = nullptr;
    int m_nWakeFd = -1;
    HWND m_hWindow;
    CWaveQueue m_queue;
    std::vector<BYTE> m_scratch;
    std::vector<pollfd> m_pollFds;
    snd_pcm_uframes_t m_nPeriodFrames = 0;
    snd_pcm_uframes_t m_nBufferFrames = 0;

    // Device thread's own.
    std::size_t m_nPendingOffset = 0;
    std::size_t m_nPendingFrames = 0;
    std::uint64_t m_nHanded = 0;
    bool m_bWritten = false;
    std::chrono::steady_clock::time_point m_lastProgress{};
    bool m_bLost = false;

    std::atomic<bool> m_bStop{false};
    std::atomic<std::uint64_t> m_nPosition{0};
    std::atomic<std::uint64_t> m_nUnderruns{0};
    // The render thread writes into queued buffers ahead of the position it
    // last read and reads the position again before it writes more. Releasing
    // here and acquiring before every take makes bytes written before that
    // read visible to the take; a step so late that it meets the take is
    // left to SharedPcm.
    std::atomic<std::uint64_t> m_nPositionReads{0};
    // The most frames taken beyond the position seen so far: the sound
    // server's own latency comes on top of ALSA's buffer.
    std::atomic<std::uint64_t> m_nMostAhead{0};

    // The hand-over between the window thread and the device thread: the
    // open's result, drop requests and their acknowledgements, the thread's
    // end and who deletes the device. Never held across a call into ALSA.
    std::mutex m_dropMutex;
    std::condition_variable m_dropDone;
    bool m_bOpened = false;
    MMRESULT m_openResult = MMSYSERR_NOERROR;
    std::uint64_t m_nDropsRequested = 0;
    std::uint64_t m_nDropsDone = 0;
    bool m_bDiscardPending = false;
    bool m_bExited = false;
    // The window has stopped waiting for this device.
    bool m_bGaveUp = false;
    // MM_WOM_STUCK has been posted for this device.
    bool m_bToldStuck = false;
    // The thread deletes the device when it ends.
    bool m_bLeftToThread = false;
    // Given up on in its open: counted by CBoundedCall until it ends.
    bool m_bCountedStuck = false;

    std::thread m_thread;
};
