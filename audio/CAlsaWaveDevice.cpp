#include "CAlsaWaveDevice.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ThreadPriority.h"

namespace {

constexpr UINT kFrameBytes = 4; // the one format: 16-bit stereo
constexpr unsigned kBufferMicroseconds = 40000; // ALSA makes periods of a quarter of it
constexpr int kDeviceWaitMs = 100;
// While starved or paused: often enough that the position keeps up as ALSA drains.
constexpr int kIdleWaitMs = 5;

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
    : m_queue(Handle(), window, kFrameBytes, [this] { Wake(); })
{
}

CAlsaWaveDevice::~CAlsaWaveDevice()
{
    if (m_thread.joinable()) {
        m_bStop = true;
        Wake();
        m_thread.join();
    }
    if (m_pPcm != nullptr) {
        snd_pcm_drop(m_pPcm);
        snd_pcm_close(m_pPcm);
    }
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

HWAVEOUT CAlsaWaveDevice::Handle()
{
    return reinterpret_cast<HWAVEOUT>(this);
}

int CAlsaWaveDevice::OpenPcm(const WAVEFORMATEX& format, snd_pcm_t** ppPcm)
{
    // Non-blocking: the device thread waits in poll, with a timeout, never in a write.
    int nError = snd_pcm_open(ppPcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (nError < 0)
        return nError;
    nError = snd_pcm_set_params(*ppPcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                format.nChannels, format.nSamplesPerSec, 1, kBufferMicroseconds);
    if (nError < 0) {
        snd_pcm_close(*ppPcm);
        *ppPcm = nullptr;
    }
    return nError;
}

MMRESULT CAlsaWaveDevice::Query(const WAVEFORMATEX& format)
{
    snd_pcm_t* pPcm = nullptr;
    const int nError = OpenPcm(format, &pPcm);
    if (pPcm != nullptr)
        snd_pcm_close(pPcm);
    return ToMMResult(nError);
}

MMRESULT CAlsaWaveDevice::Open(const WAVEFORMATEX& format)
{
    int nError = OpenPcm(format, &m_pPcm);
    if (nError < 0)
        return ToMMResult(nError);
    snd_pcm_uframes_t nBufferFrames = 0;
    nError = snd_pcm_get_params(m_pPcm, &nBufferFrames, &m_nPeriodFrames);
    if (nError < 0 || m_nPeriodFrames == 0)
        return MMSYSERR_ERROR;
    m_scratch.assign(m_nPeriodFrames * kFrameBytes, 0);

    m_nWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int nPcmFds = snd_pcm_poll_descriptors_count(m_pPcm);
    if (m_nWakeFd < 0 || nPcmFds < 0)
        return MMSYSERR_ERROR;
    m_pollFds.assign(1 + static_cast<std::size_t>(nPcmFds), pollfd{});
    m_pollFds[0] = pollfd{m_nWakeFd, POLLIN, 0};
    if (snd_pcm_poll_descriptors(m_pPcm, m_pollFds.data() + 1, static_cast<unsigned>(nPcmFds)) < 0)
        return MMSYSERR_ERROR;

    m_thread = std::thread([this] { Run(); });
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
    m_dropDone.wait(lock, [&] { return m_nDropsDone >= nTicket; });
}

void CAlsaWaveDevice::Wake()
{
    const std::uint64_t nOne = 1;
    // A full counter already wakes the thread, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t nWritten = write(m_nWakeFd, &nOne, sizeof nOne);
}

void CAlsaWaveDevice::Run()
{
    // A starved device thread is heard as a gap: it gets the render thread's priority.
    AskForAboveNormalPriority();
    while (!m_bStop.load()) {
        Drop();
        UpdatePosition();
        Feed();
    }
}

void CAlsaWaveDevice::Feed()
{
    if (m_queue.IsPaused()) {
        Wait(false, kIdleWaitMs);
        return;
    }
    if (m_nPendingFrames == 0) {
        m_nPendingOffset = 0;
        m_nPositionReads.load(std::memory_order_acquire);
        m_nPendingFrames = m_queue.Take(m_scratch.data(), m_nPeriodFrames);
        if (m_nPendingFrames == 0) {
            Wait(false, kIdleWaitMs);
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
    }
}

void CAlsaWaveDevice::Drop()
{
    std::lock_guard lock(m_dropMutex);
    if (m_nDropsDone == m_nDropsRequested)
        return;
    // What ALSA still holds is never played: take it out of the count first.
    snd_pcm_sframes_t nDelay = 0;
    if (snd_pcm_delay(m_pPcm, &nDelay) == 0 && nDelay > 0)
        m_nHanded -= std::min<std::uint64_t>(m_nHanded, static_cast<std::uint64_t>(nDelay));
    snd_pcm_drop(m_pPcm);
    snd_pcm_prepare(m_pPcm);
    if (m_bDiscardPending)
        m_nPendingFrames = 0;
    m_bDiscardPending = false;
    m_nDropsDone = m_nDropsRequested;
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

void CAlsaWaveDevice::Recover(int nError)
{
    if (nError == -EPIPE || nError == -ESTRPIPE)
        m_nUnderruns.fetch_add(1);
    // The frames not written stay pending and go out next: a gap, never a replay.
    if (snd_pcm_recover(m_pPcm, nError, 1) < 0)
        Wait(false, kDeviceWaitMs); // a lost server: keep seeing the stop flag
}

void CAlsaWaveDevice::Wait(bool bForPcm, int nTimeoutMs)
{
    const nfds_t nFds = bForPcm ? m_pollFds.size() : 1;
    if (poll(m_pollFds.data(), nFds, nTimeoutMs) > 0 && (m_pollFds[0].revents & POLLIN)) {
        std::uint64_t nCount = 0;
        [[maybe_unused]] const ssize_t nRead = read(m_nWakeFd, &nCount, sizeof nCount);
    }
}
