#include "CStereoSynthesis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>

#include "CAllocationFault.h"
#include "CBuffPos.h"
#include "COscillator.h"
#include "CWaveOut2.h"
#include "MessageBox.h"
#include "ThreadPriority.h"

namespace {

constexpr char kOutOfMemory[] = "メモリが足りません。";
constexpr UINT kClipNotice = WM_APP + 2;
constexpr auto kRelaxed = std::memory_order_relaxed;

// Computed wide so that a rate from a damaged settings file cannot overflow;
// a capacity outside 32 bits becomes −1, which every allocation refuses.
std::int32_t MixFramesFor(int nSampleRate)
{
    const double dSteps = static_cast<std::int64_t>(nSampleRate) * 10 / 1000.0 * 2;
    const std::int64_t n = static_cast<std::int64_t>(std::trunc(dSteps)) * 256;
    return n >= 0 && n <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(n) : -1;
}

template <class T, class... Args>
T* GuardedNew(Args&&... args)
{
    CAllocationFault::Check();
    return new T(std::forward<Args>(args)...);
}

template <class T>
T* GuardedNewArray(std::int64_t nCount)
{
    CAllocationFault::Check();
    return new T[nCount];
}

} // namespace

CStereoSynthesis::CStereoSynthesis(HWND hWndOwner, int nSampleRate)
    : m_nSampleRate(nSampleRate)
    , m_pWaveOut(nullptr)
    , m_pWritePos(nullptr)
    , m_pTargetPos(nullptr)
    , m_pMixBuffer(nullptr)
    , m_pPcmBuffer(nullptr)
    , m_nMixFrames(MixFramesFor(nSampleRate))
    , m_nBufferSize(0x8000)
    , m_nBufferCount(4)
    , m_nSleepMs(10)
    , m_nLatency(static_cast<std::int32_t>(nSampleRate * 0.09))
    , m_wfx{WAVE_FORMAT_PCM, 2, static_cast<DWORD>(nSampleRate), static_cast<DWORD>(nSampleRate) * 4, 4, 16, 0}
    , m_hWndOwner(hWndOwner)
    , m_uDeviceID(WAVE_MAPPER)
    , m_dGain(1.0)
    , m_bRunning(FALSE)
    , m_bClipped(FALSE)
    , m_bRightChannel(TRUE)
    , m_bLeftChannel(TRUE)
    , m_nPlayed(0)
{
    try {
        Allocate();
    } catch (const std::bad_alloc&) {
        AfxMessageBox(kOutOfMemory);
    }
}

void CStereoSynthesis::Allocate()
{
    m_pWaveOut = GuardedNew<CWaveOut2>(&m_wfx, m_uDeviceID, m_nBufferSize, m_nBufferCount);
    m_pWritePos = GuardedNew<CBuffPos>(m_nBufferSize, m_nBufferCount, &m_wfx);
    m_pTargetPos = GuardedNew<CBuffPos>(m_nBufferSize, m_nBufferCount, &m_wfx);
    m_pPcmBuffer = GuardedNewArray<std::int16_t>(std::int64_t{2} * m_nMixFrames);
    m_pMixBuffer = GuardedNewArray<float>(m_nMixFrames);
}

// The mix buffer is allocated last: with it, every piece exists.
bool CStereoSynthesis::IsComplete() const
{
    return m_pMixBuffer != nullptr;
}

CStereoSynthesis::~CStereoSynthesis()
{
    Stop();
    RemoveAllOscillators();
    delete[] m_pMixBuffer;
    delete[] m_pPcmBuffer;
    delete m_pTargetPos;
    delete m_pWritePos;
    delete m_pWaveOut;
}

void CStereoSynthesis::AddOscillator()
{
    try {
        // Reserved first, so that the append itself cannot fail and leak.
        m_arOscillators.reserve(m_arOscillators.size() + 1);
        m_arOscillators.push_back(GuardedNew<COscillator>(m_nSampleRate));
    } catch (const std::bad_alloc&) {
        AfxMessageBox(kOutOfMemory);
    }
}

void CStereoSynthesis::RemoveAllOscillators()
{
    while (!m_arOscillators.empty()) {
        delete m_arOscillators.back();
        m_arOscillators.pop_back();
    }
}

void CStereoSynthesis::MixFrames(int n)
{
    if (!IsComplete())
        return;
    std::fill_n(m_pMixBuffer, n, 0.0f);
    for (COscillator* pOscillator : m_arOscillators) {
        if (pOscillator != nullptr && (pOscillator->m_bGate.load(kRelaxed) || pOscillator->m_bRelease.load(kRelaxed)))
            pOscillator->Render(m_pMixBuffer, n);
    }
    // Read once per block: a change lands at a block boundary.
    const float fGain = static_cast<float>(m_dGain.load(kRelaxed));
    const bool bLeft = m_bLeftChannel.load(kRelaxed) == 1;
    const bool bRight = m_bRightChannel.load(kRelaxed) == 1;
    BOOL bClipped = FALSE;
    for (int i = 0; i < n; ++i) {
        float s = fGain * m_pMixBuffer[i];
        // A NaN (from a NaN amplitude or gain) has no 16-bit value; play silence.
        if (std::isnan(s))
            s = 0.0f;
        if (s > 1.0f) {
            s = 1.0f;
            bClipped = TRUE;
        } else if (s < -1.0f) {
            s = -1.0f;
            bClipped = TRUE;
        }
        m_pMixBuffer[i] = s;
        const auto v = static_cast<std::int16_t>(32767.0 * s);
        m_pPcmBuffer[2 * i] = bLeft ? v : 0;
        m_pPcmBuffer[2 * i + 1] = bRight ? v : 0;
    }
    m_bClipped.store(bClipped, kRelaxed);
}

void CStereoSynthesis::Stop()
{
    {
        std::lock_guard lock(m_SleepLock);
        m_bRunning = FALSE;
    }
    m_SleepWake.notify_all();
    // Only once the thread is gone may the device be reset and closed.
    if (m_RenderThread.joinable())
        m_RenderThread.join();
    m_bClipped = FALSE;
    if (m_pWaveOut == nullptr)
        return;
    m_pWaveOut->Reset();
    m_pWaveOut->Close();
}

bool CStereoSynthesis::StartDevice()
{
    if (m_bRunning || !IsComplete())
        return false;
    if (!m_pWaveOut->QueryFormat())
        return false;
    if (!m_pWaveOut->Open(m_hWndOwner))
        return false;
    if (!m_pWaveOut->QueueBuffers())
        return false;
    m_bRunning = TRUE;
    m_bClipped = FALSE;
    m_pWritePos->SetPosition(0);
    m_nPlayed = 0;
    // The first step runs while the device is still paused: once it plays,
    // its thread reads the ring from frame 0 on, and a step then would write
    // the very frames being read.
    RenderStep();
    if (m_pWaveOut->m_hWaveOut != nullptr)
        waveOutRestart(m_pWaveOut->m_hWaveOut);
    return true;
}

void CStereoSynthesis::Start()
{
    if (!StartDevice())
        return;
    try {
        m_RenderThread = std::thread(&CStereoSynthesis::RenderThreadProc, this);
    } catch (const std::system_error&) {
        Stop();
    }
}

void CStereoSynthesis::StartStepped()
{
    StartDevice();
}

DWORD CStereoSynthesis::RenderThreadProc(CStereoSynthesis* pEngine)
{
    AskForAboveNormalPriority();
    while (pEngine->m_bRunning) {
        pEngine->RenderStep();
        pEngine->SleepUnlessStopped();
    }
    return 0;
}

// Stop wakes the sleep, so it never waits a whole period for the thread.
void CStereoSynthesis::SleepUnlessStopped()
{
    std::unique_lock lock(m_SleepLock);
    m_SleepWake.wait_for(lock, std::chrono::milliseconds(m_nSleepMs), [this] { return !m_bRunning; });
}

DWORD CStereoSynthesis::PlayedFrames()
{
    const HWAVEOUT hWaveOut = m_pWaveOut->m_hWaveOut;
    if (hWaveOut == nullptr)
        return 0;
    MMTIME mmt{};
    mmt.wType = TIME_SAMPLES;
    // A failed query is no progress: the position must not jump back to 0.
    if (waveOutGetPosition(hWaveOut, &mmt, sizeof mmt) == MMSYSERR_NOERROR)
        m_nPlayed = mmt.u.sample;
    return m_nPlayed;
}

void CStereoSynthesis::RenderStep()
{
    if (!IsComplete())
        return;
    m_pTargetPos->SetPosition(static_cast<std::uint32_t>(m_nLatency) + PlayedFrames());
    int n = m_pWritePos->Distance(m_pTargetPos);
    if (n > m_nMixFrames / 2)
        n = m_nMixFrames / 2;
    if (n >= 1) {
        MixFrames(n);
        m_pWaveOut->WriteFrames(m_pWritePos->m_nBuffer, m_pWritePos->m_nOffset, m_pPcmBuffer, n);
    }
    m_pWritePos->m_nBuffer = m_pTargetPos->m_nBuffer;
    m_pWritePos->m_nOffset = m_pTargetPos->m_nOffset;
    m_pWritePos->m_nPosition = m_pTargetPos->m_nPosition;
    PostMessage(m_hWndOwner, kClipNotice, static_cast<WPARAM>(m_bClipped.load(kRelaxed)), 0);
}
