#include "CAlsaWaveDevice.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "CBoundedCall.h"
#include "ServerNotResponding.h"
#include "ThreadPriority.h"

namespace {

constexpr UINT kFrameBytes = 4; // the one format: 16-bit stereo
constexpr unsigned kBufferMicroseconds = 40000;
// Two periods: half as many wake-ups as ALSA's default of four.
constexpr unsigned kPeriodMicroseconds = 20000;
constexpr int kDeviceWaitMs = 100;
constexpr int kForever = -1;
// Longer than a healthy drop takes on a quiet machine. A device thread that
// does not answer by then is left alone, since the window must not freeze
// with it; that alone says nothing for sure (a loaded machine is as late).
// Short, since a stop has already waited up to 80 ms for its fade.
constexpr auto kAnswerLimit = std::chrono::milliseconds(60);
// ALSA has had no room for this long while playing: the server has stopped.
// An idle null sink takes its first frames in blocks of 2 s, so more than that.
constexpr auto kStallLimit = std::chrono::seconds(3);
// An open connects to the sound server and sets up a stream, and the first
// one also reads ALSA's configuration: far slower on a loaded machine.
constexpr auto kOpenLimit = std::chrono::milliseconds(2500);

// ALSA would print its own lines on stderr. A failure that matters reaches
// the person as this device's notice and its message; the rest is noise.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void RouteAlsaMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&IgnoreAlsaMessage); });
}

MMRESULT ToMMResult(int nError)
{
    switch (nError) {
    case 0:
        return MMSYSERR_NOERROR;
    case -ENOENT:
    case -ENODEV:
    case -ECONNREFUSED:
        return MMSYSERR_NODRIVER;
    case -EBUSY:
        return MMSYSERR_ALLOCATED;
    case -EINVAL:
        return WAVERR_BADFORMAT;
    case -ENOMEM:
        return MMSYSERR_NOMEM;
    default:
        return MMSYSERR_ERROR;
    }
}

} // namespace

CAlsaWaveDevice::CAlsaWaveDevice(HWND window)
    : m_hWindow(window), m_queue(Handle(), window, kFrameBytes, [this] { Wake(); })
{
}

// The PCM was closed by the device thread.
CAlsaWaveDevice::~CAlsaWaveDevice()
{
    Shutdown();
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

bool CAlsaWaveDevice::Shutdown()
{
    if (!m_thread.joinable())
        return true;
    m_bStop = true;
    Wake();
    {
        std::unique_lock lock(m_dropMutex);
        if (!m_bGaveUp && !m_dropDone.wait_for(lock, kAnswerLimit, [this] { return m_bExited; }))
            m_bGaveUp = true;
        if (!m_bExited) {
            LeaveToThread();
            return false;
        }
    }
    m_thread.join();
    return true;
}

// No header may be reached once the caller has let go: the buffers are its own.
void CAlsaWaveDevice::LeaveToThread()
{
    m_queue.ReturnAll();
    m_bLeftToThread = true;
    m_thread.detach();
}

HWAVEOUT CAlsaWaveDevice::Handle()
{
    return reinterpret_cast<HWAVEOUT>(this);
}

int CAlsaWaveDevice::OpenPcm(const WAVEFORMATEX& format, snd_pcm_t** ppPcm)
{
    RouteAlsaMessages();
    // Non-blocking: the device thread waits in poll, with a timeout, never in a write.
    int nError = snd_pcm_open(ppPcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (nError < 0)
        return nError;
    nError = SetHardware(*ppPcm, format);
    if (nError >= 0)
        nError = SetSoftware(*ppPcm);
    if (nError < 0) {
        snd_pcm_close(*ppPcm);
        *ppPcm = nullptr;
    }
    return nError;
}

int CAlsaWaveDevice::SetHardware(snd_pcm_t* pPcm, const WAVEFORMATEX& format)
{
    snd_pcm_hw_params_t* pParams = nullptr;
    snd_pcm_hw_params_alloca(&pParams);
    unsigned nBuffer = kBufferMicroseconds;
    unsigned nPeriod = kPeriodMicroseconds;
    int nError = snd_pcm_hw_params_any(pPcm, pParams);
    if (nError >= 0)
        nError = snd_pcm_hw_params_set_rate_resample(pPcm, pParams, 1);
    if (nError >= 0)
        nError = snd_pcm_hw_params_set_access(pPcm, pParams, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (nError >= 0)
        nError = snd_pcm_hw_params_set_format(pPcm, pParams, SND_PCM_FORMAT_S16_LE);
    if (nError >= 0)
        nError = snd_pcm_hw_params_set_channels(pPcm, pParams, format.nChannels);
    if (nError >= 0)
        nError = snd_pcm_hw_params_set_rate(pPcm, pParams, format.nSamplesPerSec, 0);
    if (nError >= 0)
        nError = snd_pcm_hw_params_set_buffer_time_near(pPcm, pParams, &nBuffer, nullptr);
    if (nError >= 0)
        nError = snd_pcm_hw_params_set_period_time_near(pPcm, pParams, &nPeriod, nullptr);
    if (nError >= 0)
        nError = snd_pcm_hw_params(pPcm, pParams);
    return nError;
}

int CAlsaWaveDevice::SetSoftware(snd_pcm_t* pPcm)
{
    snd_pcm_uframes_t nBufferFrames = 0;
    snd_pcm_uframes_t nPeriodFrames = 0;
    snd_pcm_sw_params_t* pParams = nullptr;
    snd_pcm_sw_params_alloca(&pParams);
    int nError = snd_pcm_get_params(pPcm, &nBufferFrames, &nPeriodFrames);
    if (nError >= 0)
        nError = snd_pcm_sw_params_current(pPcm, pParams);
    // Playback starts once ALSA's buffer is full; the device thread fills it at once.
    if (nError >= 0)
        nError = snd_pcm_sw_params_set_start_threshold(pPcm, pParams, nBufferFrames);
    if (nError >= 0)
        nError = snd_pcm_sw_params_set_avail_min(pPcm, pParams, nPeriodFrames);
    if (nError >= 0)
        nError = snd_pcm_sw_params(pPcm, pParams);
    return nError;
}

MMRESULT CAlsaWaveDevice::Query(const WAVEFORMATEX& format)
{
    return CBoundedCall::Run([format] { return QueryNow(format); }, kOpenLimit);
}

MMRESULT CAlsaWaveDevice::QueryNow(const WAVEFORMATEX& format)
{
    snd_pcm_t* pPcm = nullptr;
    const int nError = OpenPcm(format, &pPcm);
    if (pPcm != nullptr)
        snd_pcm_close(pPcm);
    return ToMMResult(nError);
}

MMRESULT CAlsaWaveDevice::Open(const WAVEFORMATEX& format)
{
    // Another device still stuck in the server: this one would be too.
    if (CBoundedCall::AnyStuck())
        return MMSYSERR_NOTRESPONDING;
    m_nWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_nWakeFd < 0)
        return MMSYSERR_ERROR;
    m_thread = std::thread([this, format] { Run(format); });
    std::unique_lock lock(m_dropMutex);
    if (m_dropDone.wait_for(lock, kOpenLimit, [this] { return m_bOpened; }))
        return m_openResult;
    // Told by the caller's message, not by a notice. After this long the
    // server is taken for stopped until the open returns.
    m_bGaveUp = true;
    m_bCountedStuck = true;
    CBoundedCall::CountStuck();
    return MMSYSERR_NOTRESPONDING;
}

MMRESULT CAlsaWaveDevice::OpenOnThread(const WAVEFORMATEX& format)
{
    const int nError = OpenPcm(format, &m_pPcm);
    if (nError < 0)
        return ToMMResult(nError);
    if (snd_pcm_get_params(m_pPcm, &m_nBufferFrames, &m_nPeriodFrames) < 0 || m_nPeriodFrames == 0)
        return MMSYSERR_ERROR;
    const int nPcmFds = snd_pcm_poll_descriptors_count(m_pPcm);
    if (nPcmFds < 0)
        return MMSYSERR_ERROR;
    m_scratch.assign(m_nPeriodFrames * kFrameBytes, 0);
    m_pollFds.assign(1 + static_cast<std::size_t>(nPcmFds), pollfd{});
    m_pollFds[0] = pollfd{m_nWakeFd, POLLIN, 0};
    if (snd_pcm_poll_descriptors(m_pPcm, m_pollFds.data() + 1, static_cast<unsigned>(nPcmFds)) < 0)
        return MMSYSERR_ERROR;
    return MMSYSERR_NOERROR;
}

void CAlsaWaveDevice::Pause()
{
    m_queue.SetPaused(true);
    RequestDrop(false);
}

void CAlsaWaveDevice::Restart()
{
    m_queue.SetPaused(false);
    Wake();
}

void CAlsaWaveDevice::Reset()
{
    m_queue.ReturnAll();
    RequestDrop(true);
}

DWORD CAlsaWaveDevice::Position()
{
    m_nPositionReads.fetch_add(1, std::memory_order_release);
    return static_cast<DWORD>(m_nPosition.load());
}

DWORD CAlsaWaveDevice::TakeAhead() const
{
    return static_cast<DWORD>(std::max<std::uint64_t>(m_nBufferFrames, m_nMostAhead.load()));
}

std::uint64_t CAlsaWaveDevice::Underruns() const
{
    return m_nUnderruns.load();
}

void CAlsaWaveDevice::RequestDrop(bool bDiscardPending)
{
    std::unique_lock lock(m_dropMutex);
    const std::uint64_t nTicket = ++m_nDropsRequested;
    m_bDiscardPending = m_bDiscardPending || bDiscardPending;
    Wake();
    if (m_bGaveUp)
        return;
    // A thread stuck in the sound server must not freeze the window: after the
    // limit the caller carries on, and waits for this device no more.
    if (!m_dropDone.wait_for(lock, kAnswerLimit, [&] { return m_nDropsDone >= nTicket || m_bExited; }))
        m_bGaveUp = true;
}

void CAlsaWaveDevice::Wake()
{
    const std::uint64_t nOne = 1;
    // A full counter already wakes the thread, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t nWritten = write(m_nWakeFd, &nOne, sizeof nOne);
}

void CAlsaWaveDevice::Run(WAVEFORMATEX format)
{
    const MMRESULT result = OpenOnThread(format);
    {
        std::lock_guard lock(m_dropMutex);
        m_openResult = result;
        m_bOpened = true;
    }
    m_dropDone.notify_all();
    // A starved device thread is heard as a gap: it gets the render thread's priority.
    AskForAboveNormalPriority();
    while (result == MMSYSERR_NOERROR && !m_bStop.load()) {
        Drop();
        if (m_bLost) {
            Wait(false, kForever);
            continue;
        }
        UpdatePosition();
        Feed();
    }
    ClosePcm();
    Exit();
}

void CAlsaWaveDevice::ClosePcm()
{
    if (m_pPcm == nullptr)
        return;
    snd_pcm_drop(m_pPcm);
    snd_pcm_close(m_pPcm);
    m_pPcm = nullptr;
}

// The owner may delete the device as soon as it sees m_bExited; a device left
// to its thread is deleted here.
void CAlsaWaveDevice::Exit()
{
    bool bLeftToThread = false;
    {
        std::lock_guard lock(m_dropMutex);
        m_bExited = true;
        bLeftToThread = m_bLeftToThread;
        if (m_bCountedStuck)
            CBoundedCall::UncountStuck();
    }
    if (bLeftToThread) {
        delete this;
        return;
    }
    m_dropDone.notify_all();
}

void CAlsaWaveDevice::Feed()
{
    if (m_queue.IsPaused()) {
        Wait(false, kForever);
        return;
    }
    if (m_nPendingFrames == 0) {
        // Only what ALSA has room for is taken, so nothing waits in between.
        const snd_pcm_sframes_t nRoom = snd_pcm_avail_update(m_pPcm);
        if (nRoom < 0) {
            Recover(static_cast<int>(nRoom));
            return;
        }
        NoteProgress(static_cast<snd_pcm_uframes_t>(nRoom) >= m_nPeriodFrames);
        if (static_cast<snd_pcm_uframes_t>(nRoom) < m_nPeriodFrames) {
            Wait(true, kDeviceWaitMs);
            return;
        }
        m_nPendingOffset = 0;
        m_nPositionReads.load(std::memory_order_acquire);
        NoteTakeAhead();
        m_nPendingFrames = m_queue.Take(m_scratch.data(), m_nPeriodFrames);
        if (m_nPendingFrames == 0) {
            // Dry until the window queues a buffer again; meanwhile ALSA drains
            // and the position must go on moving.
            Wait(false, static_cast<int>(kPeriodMicroseconds / 1000));
            return;
        }
    }
    const snd_pcm_sframes_t nWritten =
        snd_pcm_writei(m_pPcm, m_scratch.data() + m_nPendingOffset * kFrameBytes, m_nPendingFrames);
    if (nWritten == -EAGAIN) {
        Wait(true, kDeviceWaitMs);
    } else if (nWritten < 0) {
        Recover(static_cast<int>(nWritten));
    } else {
        m_nPendingOffset += static_cast<std::size_t>(nWritten);
        m_nPendingFrames -= static_cast<std::size_t>(nWritten);
        m_nHanded += static_cast<std::uint64_t>(nWritten);
        m_bWritten = true;
    }
}

// Noted before the take, so whoever sees the taken bytes gone sees it too.
void CAlsaWaveDevice::NoteTakeAhead()
{
    const std::uint64_t nTaken = m_nHanded + m_nPeriodFrames;
    const std::uint64_t nAhead = nTaken - std::min(nTaken, m_nPosition.load());
    if (nAhead > m_nMostAhead.load())
        m_nMostAhead.store(nAhead);
}

void CAlsaWaveDevice::Drop()
{
    std::uint64_t nRequested = 0;
    bool bDiscardPending = false;
    {
        std::lock_guard lock(m_dropMutex);
        if (m_nDropsDone == m_nDropsRequested)
            return;
        nRequested = m_nDropsRequested;
        // A pause stops the play position; the stall clock starts again after it.
        m_lastProgress = {};
        bDiscardPending = m_bDiscardPending;
        m_bDiscardPending = false;
    }
    // Nothing written since the last drop: no round trip to the server.
    if (m_bWritten) {
        // What ALSA still holds is never played: take it out of the count first.
        snd_pcm_sframes_t nDelay = 0;
        if (snd_pcm_delay(m_pPcm, &nDelay) == 0 && nDelay > 0)
            m_nHanded -= std::min<std::uint64_t>(m_nHanded, static_cast<std::uint64_t>(nDelay));
        snd_pcm_drop(m_pPcm);
        snd_pcm_prepare(m_pPcm);
        m_bWritten = false;
    }
    if (bDiscardPending)
        m_nPendingFrames = 0;
    {
        std::lock_guard lock(m_dropMutex);
        m_nDropsDone = nRequested;
    }
    m_dropDone.notify_all();
}

void CAlsaWaveDevice::UpdatePosition()
{
    snd_pcm_sframes_t nDelay = 0;
    if (snd_pcm_delay(m_pPcm, &nDelay) < 0)
        return; // in an xrun: the count is settled after recovery
    const auto nHeld = static_cast<std::uint64_t>(std::max<snd_pcm_sframes_t>(nDelay, 0));
    const std::uint64_t nPlayed = m_nHanded - std::min(m_nHanded, nHeld);
    if (nPlayed > m_nPosition.load())
        m_nPosition.store(nPlayed);
}

// A server that stops while the device plays is found here, without a press:
// ALSA never has room again. (The play position is no sign: the sound
// server's client goes on estimating it.) The window then ends the
// presentation as after a lost device.
void CAlsaWaveDevice::NoteProgress(bool bRoom)
{
    const auto now = std::chrono::steady_clock::now();
    if (bRoom || m_lastProgress == std::chrono::steady_clock::time_point{}) {
        m_lastProgress = now;
        return;
    }
    if (now - m_lastProgress < kStallLimit)
        return;
    {
        std::lock_guard lock(m_dropMutex);
        if (m_bToldStuck || m_bStop.load())
            return;
        m_bToldStuck = true;
    }
    ServerNotResponding::Post(m_hWindow, Handle());
}

void CAlsaWaveDevice::Recover(int nError)
{
    if (nError == -EPIPE || nError == -ESTRPIPE)
        m_nUnderruns.fetch_add(1);
    // The frames not written stay pending and go out next: a gap, never a replay.
    if (snd_pcm_recover(m_pPcm, nError, 1) < 0)
        MarkLost();
}

// A server gone, a device unplugged: nothing will play any more. The window
// hears of it once; the thread then only waits to be reset and closed.
void CAlsaWaveDevice::MarkLost()
{
    m_bLost = true;
    m_nPendingFrames = 0;
    // Closing: the window may be gone by the time a stuck call returns.
    if (!m_bStop.load())
        PostMessage(m_hWindow, MM_WOM_LOST, reinterpret_cast<WPARAM>(Handle()), 0);
}

void CAlsaWaveDevice::Wait(bool bForPcm, int nTimeoutMs)
{
    const nfds_t nFds = bForPcm ? m_pollFds.size() : 1;
    if (poll(m_pollFds.data(), nFds, nTimeoutMs) <= 0)
        return;
    if (m_pollFds[0].revents & POLLIN) {
        std::uint64_t nCount = 0;
        [[maybe_unused]] const ssize_t nRead = read(m_nWakeFd, &nCount, sizeof nCount);
    }
    if (bForPcm && snd_pcm_state(m_pPcm) == SND_PCM_STATE_DISCONNECTED)
        MarkLost();
}
