#include "CVirtualWaveOut.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr UINT kFrameBytes = 4;
constexpr int kSamplesPerFrame = 2;
constexpr auto kClockTick = std::chrono::milliseconds(2);

} // namespace

CVirtualWaveOut::CVirtualWaveOut() = default;

CVirtualWaveOut::~CVirtualWaveOut()
{
    StopRealTime();
}

MMRESULT CVirtualWaveOut::Enter(ECall call)
{
    const int nKind = static_cast<int>(call);
    ++m_nCalls[nKind];
    const Fault& fault = m_faults[nKind];
    if (fault.bArmed && m_nCalls[nKind] > fault.nCallsBefore)
        return fault.result;
    return MMSYSERR_NOERROR;
}

template <typename Action>
MMRESULT CVirtualWaveOut::OnDevice(ECall call, HWAVEOUT hwo, Action action)
{
    std::lock_guard lock(m_mutex);
    const MMRESULT result = Enter(call);
    if (result != MMSYSERR_NOERROR)
        return result;
    if (!m_pQueue || hwo != m_hOpen)
        return MMSYSERR_INVALHANDLE;
    return action(*m_pQueue);
}

MMRESULT CVirtualWaveOut::QueryFormat(const WAVEFORMATEX& /*format*/)
{
    std::lock_guard lock(m_mutex);
    return Enter(ECall::Query);
}

MMRESULT CVirtualWaveOut::Open(HWAVEOUT* phwo, const WAVEFORMATEX& format, HWND window)
{
    std::lock_guard lock(m_mutex);
    const MMRESULT result = Enter(ECall::Open);
    if (result != MMSYSERR_NOERROR)
        return result;
    if (m_pQueue)
        return MMSYSERR_ALLOCATED;
    // A new token per open, never dereferenced, so a stale handle is refused.
    m_hOpen = reinterpret_cast<HWAVEOUT>(++m_nOpens * 16);
    m_pQueue = std::make_unique<CWaveQueue>(m_hOpen, window, kFrameBytes, nullptr);
    m_nRate = format.nSamplesPerSec;
    m_nPosition = 0;
    m_bStarted = false;
    m_bLost = false;
    m_hWindow = window;
    *phwo = m_hOpen;
    return MMSYSERR_NOERROR;
}

MMRESULT CVirtualWaveOut::Close(HWAVEOUT hwo)
{
    return OnDevice(ECall::Close, hwo, [this](CWaveQueue&) {
        m_pQueue.reset();
        m_hOpen = nullptr;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT CVirtualWaveOut::PrepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader)
{
    return OnDevice(ECall::Prepare, hwo, [pHeader](CWaveQueue& queue) { return queue.Prepare(pHeader); });
}

MMRESULT CVirtualWaveOut::UnprepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader)
{
    return OnDevice(ECall::Unprepare, hwo,
                    [pHeader](CWaveQueue& queue) { return queue.Unprepare(pHeader); });
}

MMRESULT CVirtualWaveOut::Write(HWAVEOUT hwo, WAVEHDR* pHeader)
{
    return OnDevice(ECall::Write, hwo, [this, pHeader](CWaveQueue& queue) {
        const MMRESULT result = queue.Write(pHeader);
        m_bStarted = m_bStarted || result == MMSYSERR_NOERROR;
        return result;
    });
}

MMRESULT CVirtualWaveOut::Pause(HWAVEOUT hwo)
{
    return OnDevice(ECall::Pause, hwo, [](CWaveQueue& queue) {
        queue.SetPaused(true);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT CVirtualWaveOut::Restart(HWAVEOUT hwo)
{
    return OnDevice(ECall::Restart, hwo, [](CWaveQueue& queue) {
        queue.SetPaused(false);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT CVirtualWaveOut::Reset(HWAVEOUT hwo)
{
    return OnDevice(ECall::Reset, hwo, [this](CWaveQueue& queue) {
        queue.ReturnAll();
        m_bStarted = false;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT CVirtualWaveOut::GetPosition(HWAVEOUT hwo, DWORD* pSamples)
{
    return OnDevice(ECall::Position, hwo, [this, pSamples](CWaveQueue&) {
        *pSamples = static_cast<DWORD>(m_nPosition);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT CVirtualWaveOut::GetTakeAhead(HWAVEOUT hwo, DWORD* pFrames)
{
    std::lock_guard lock(m_mutex);
    if (!m_pQueue || hwo != m_hOpen)
        return MMSYSERR_INVALHANDLE;
    *pFrames = 0;
    return MMSYSERR_NOERROR;
}

void CVirtualWaveOut::LoseDevice()
{
    std::lock_guard lock(m_mutex);
    if (!m_pQueue || m_bLost)
        return;
    m_bLost = true;
    PostMessage(m_hWindow, MM_WOM_LOST, reinterpret_cast<WPARAM>(m_hOpen), 0);
}

void CVirtualWaveOut::FailCall(ECall call, MMRESULT result, int nAfter)
{
    std::lock_guard lock(m_mutex);
    const int nKind = static_cast<int>(call);
    m_faults[nKind] = Fault{true, result, m_nCalls[nKind] + nAfter};
}

void CVirtualWaveOut::ClearFailures()
{
    std::lock_guard lock(m_mutex);
    for (Fault& fault : m_faults)
        fault = Fault{};
}

int CVirtualWaveOut::CallCount(ECall call) const
{
    std::lock_guard lock(m_mutex);
    return m_nCalls[static_cast<int>(call)];
}

int CVirtualWaveOut::TotalCalls() const
{
    std::lock_guard lock(m_mutex);
    int nTotal = 0;
    for (int nCalls : m_nCalls)
        nTotal += nCalls;
    return nTotal;
}

std::size_t CVirtualWaveOut::Advance(std::size_t nFrames)
{
    std::lock_guard lock(m_mutex);
    return PlayLocked(nFrames);
}

std::size_t CVirtualWaveOut::PlayLocked(std::size_t nFrames)
{
    if (!m_pQueue || m_pQueue->IsPaused() || m_bLost)
        return 0;
    const std::size_t nOld = m_played.size();
    m_played.resize(nOld + nFrames * kSamplesPerFrame);
    const std::size_t nPlayed = m_pQueue->Take(reinterpret_cast<BYTE*>(m_played.data() + nOld), nFrames);
    m_played.resize(nOld + nPlayed * kSamplesPerFrame);
    m_nPosition += nPlayed;
    if (m_bStarted)
        m_nStarved += nFrames - nPlayed;
    return nPlayed;
}

void CVirtualWaveOut::StartRealTime()
{
    std::lock_guard lock(m_clockMutex);
    if (m_clock.joinable())
        return;
    m_bClockStop = false;
    m_clock = std::thread([this] { RunRealTime(); });
}

void CVirtualWaveOut::StopRealTime()
{
    {
        std::lock_guard lock(m_clockMutex);
        m_bClockStop = true;
    }
    m_clockWake.notify_all();
    if (m_clock.joinable())
        m_clock.join();
}

void CVirtualWaveOut::RunRealTime()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::uint64_t nDue = 0;
    std::unique_lock clockLock(m_clockMutex);
    while (!m_clockWake.wait_for(clockLock, kClockTick, [this] { return m_bClockStop; })) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        std::lock_guard lock(m_mutex);
        // From the start, not per tick, so rounding never accumulates.
        const std::uint64_t nNow = static_cast<std::uint64_t>(elapsed.count()) * m_nRate / 1000000;
        PlayLocked(static_cast<std::size_t>(nNow - std::min(nNow, nDue)));
        nDue = std::max(nDue, nNow);
    }
}

std::vector<std::int16_t> CVirtualWaveOut::PlayedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_played;
}

std::uint64_t CVirtualWaveOut::Position() const
{
    std::lock_guard lock(m_mutex);
    return m_nPosition;
}

std::uint64_t CVirtualWaveOut::StarvedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_nStarved;
}

bool CVirtualWaveOut::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_pQueue != nullptr;
}

bool CVirtualWaveOut::IsPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_pQueue && m_pQueue->IsPaused();
}

HWAVEOUT CVirtualWaveOut::Handle() const
{
    std::lock_guard lock(m_mutex);
    return m_hOpen;
}
