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
// Beyond what the device takes ahead of its play position, one render step:
// frames further ahead than that can still be written in time.
constexpr double kStepSeconds = 0.01;
constexpr double kStopFadeSeconds = 0.01;
// A stop hands the window back within 100 ms, fade included.
constexpr auto kStopWaitLimit = std::chrono::milliseconds(80);
constexpr auto kStopPoll = std::chrono::milliseconds(2);
// Every start dithers alike, so a quiet tone's samples can be reproduced.
constexpr std::uint64_t kDitherSeed = 0x5645'4C4D'4F52'4131ULL;

// Stream frames are counted modulo 2^32; their differences are small.
std::int32_t FramesFrom(std::uint32_t nFrom, std::uint32_t nTo)
{
    return static_cast<std::int32_t>(nTo - nFrom);
}

// Computed wide so that a rate from a damaged settings file cannot overflow;
// a capacity outside 32 bits becomes −1, which every allocation refuses.
std::int32_t MixFramesFor(int nSampleRate)
{
    const double dSteps = static_cast<std::int64_t>(nSampleRate) * 10 / 1000.0 * 2;
    const std::int64_t n = static_cast<std::int64_t>(std::trunc(dSteps)) * 256;
    return n >= 0 && n <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(n) : -1;
}

bool IsBelowFloor(double dAmplitude)
{
    const double dMagnitude = std::fabs(dAmplitude);
    return dMagnitude > 0.0 && dMagnitude < CStereoSynthesis::DITHER_BELOW;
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
    , m_MaskingNoise(nSampleRate)
    , m_nTickInterval(0)
    , m_nLateGates(0)
    , m_nGaps(0)
    , m_nPlayed(0)
    , m_nTakeAhead(0)
    , m_nGuard(0)
    , m_nStopFade(static_cast<std::int32_t>(nSampleRate * kStopFadeSeconds))
    , m_nMixFrom(0)
    , m_nOrigin(0)
    , m_nStopFrame(0)
    , m_bPrimed(false)
    , m_bClipPosted(FALSE)
    , m_nDitherFrom(0)
    , m_nDitherTo(0)
    , m_quantizer(kDitherSeed)
    , m_nHorizon(0)
    , m_bHold(false)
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
    m_nDitherFrom = n;
    m_nDitherTo = 0;
    // Before the presentation begins the stream stays silent.
    RenderOscillators(std::clamp(FramesFrom(m_nMixFrom, m_nOrigin), 0, n), n);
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
        const bool bDither = i >= m_nDitherFrom && i < m_nDitherTo;
        const std::int16_t v = bDither ? m_quantizer.Dithered(s) : CPcmQuantizer::Exact(s);
        m_pPcmBuffer[2 * i] = bLeft ? v : 0;
        m_pPcmBuffer[2 * i + 1] = bRight ? v : 0;
    }
    m_bClipped.store(bClipped, kRelaxed);
    if (m_MaskingNoise.IsSounding())
        m_MaskingNoise.Mix(m_pPcmBuffer, m_pMixBuffer, m_MaskingNoise.m_nEar.load(kRelaxed) == 0 ? bLeft : bRight, n);
}

// Splits the block at every gate change, so each acts on its own frame.
void CStereoSynthesis::RenderOscillators(int nFrom, int nTo)
{
    for (int i = nFrom; i < nTo;) {
        ApplyDueGates(m_nMixFrom + static_cast<std::uint32_t>(i));
        int nEnd = nTo;
        GateEvent next{};
        if (m_gates.Front(next))
            nEnd = std::clamp(FramesFrom(m_nMixFrom, next.nFrame), i + 1, nTo);
        for (COscillator* pOscillator : m_arOscillators) {
            if (pOscillator != nullptr &&
                (pOscillator->m_bGate.load(kRelaxed) || pOscillator->m_bRelease.load(kRelaxed))) {
                const int nSounding = pOscillator->Render(m_pMixBuffer + i, nEnd - i);
                if (IsBelowFloor(pOscillator->m_dAmplitude.load(kRelaxed)))
                    MarkDither(i, i + nSounding);
            }
        }
        i = nEnd;
    }
}

// Where two such tones sound apart within one block, the frames between
// them are dithered too: a few milliseconds of noise at −96 dBFS.
void CStereoSynthesis::MarkDither(int nFrom, int nTo)
{
    m_nDitherFrom = std::min(m_nDitherFrom, nFrom);
    m_nDitherTo = std::max(m_nDitherTo, nTo);
}

void CStereoSynthesis::ApplyDueGates(std::uint32_t nFrame)
{
    GateEvent event{};
    while (m_gates.Front(event) && FramesFrom(event.nFrame, nFrame) >= 0) {
        if (FramesFrom(event.nFrame, nFrame) > 0)
            m_nLateGates.fetch_add(1, kRelaxed);
        event.pOscillator->SetGateAtFrame(event.bOn, nFrame);
        m_gates.Pop();
    }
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
    m_bHold = false;
    // Changes already given still happen, so the oscillators end where the
    // window thread believes they are.
    // Their frames lie beyond all that was written: no burst of theirs played.
    for (GateEvent event{}; m_gates.Front(event); m_gates.Pop())
        event.pOscillator->SetGate(event.bOn);
    if (m_pWaveOut == nullptr)
        return;
    m_nStopFrame = m_nOrigin;
    if (m_bPrimed) {
        m_nStopFrame = m_pWritePos->m_nPosition;
        FadeOutAhead();
    }
    m_bPrimed = false;
    for (COscillator* pOscillator : m_arOscillators) {
        if (pOscillator != nullptr)
            pOscillator->CutBurstAt(m_nStopFrame);
    }
    m_pWaveOut->Reset();
    m_pWaveOut->Close();
}

// The device's reset drops what it holds: a tone cut there would click. So
// the written frames the device has not taken yet fade out, and the stop
// waits for the fade to play.
void CStereoSynthesis::FadeOutAhead()
{
    // The device may have run further ahead than at the start.
    ReadTakeAhead();
    const auto start = std::chrono::steady_clock::now();
    const DWORD nPlayed = PlayedFrames();
    // A late last step, or one held back for a tick, may have left too few
    // frames for the fade: the render thread is gone, so they are written here.
    SkipLateFrames(nPlayed);
    const std::uint32_t nFadeEnd = nPlayed + static_cast<std::uint32_t>(m_nGuard + m_nStopFade);
    if (FramesFrom(m_pWritePos->m_nPosition, nFadeEnd) > 0)
        WriteUpTo(nFadeEnd);
    const std::int32_t nAhead = FramesFrom(nPlayed, m_pWritePos->m_nPosition);
    if (nAhead <= 0)
        return;
    const std::int32_t nTaken = std::min(nAhead, m_nGuard);
    m_nStopFrame = nPlayed + static_cast<std::uint32_t>(nTaken);
    m_pTargetPos->SetPosition(m_nStopFrame);
    m_pWaveOut->FadeOutFrames(m_pTargetPos->m_nBuffer, m_pTargetPos->m_nOffset, nAhead - nTaken, m_nStopFade);
    const std::int32_t nToPlay = std::min(nAhead, nTaken + m_nStopFade);
    m_pTargetPos->SetPosition(nPlayed);
    if (m_pWaveOut->IsSilent(m_pTargetPos->m_nBuffer, m_pTargetPos->m_nOffset, nToPlay))
        return;
    const std::uint32_t nEnd = nPlayed + static_cast<std::uint32_t>(nToPlay);
    const auto deadline = start + kStopWaitLimit;
    while (FramesFrom(PlayedFrames(), nEnd) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kStopPoll);
}

void CStereoSynthesis::ReadTakeAhead()
{
    DWORD nTakeAhead = 0;
    waveOutGetTakeAhead(m_pWaveOut->m_hWaveOut, &nTakeAhead);
    m_nTakeAhead = static_cast<std::int32_t>(nTakeAhead);
    m_nGuard = m_nTakeAhead + static_cast<std::int32_t>(m_nSampleRate * kStepSeconds);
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
    m_bClipPosted = FALSE;
    m_pWritePos->SetPosition(0);
    m_quantizer.Seed(kDitherSeed);
    m_nPlayed = 0;
    m_bPrimed = false;
    // A noise left on when the last run stopped was cut by its fade.
    m_MaskingNoise.Silence();
    ReadTakeAhead();
    BeginPresentation();
    // The first step runs while the device is still paused: once it plays,
    // its thread reads the ring from frame 0 on, and a step then would write
    // the very frames being read.
    RenderStep();
    if (m_pWaveOut->m_hWaveOut != nullptr)
        waveOutRestart(m_pWaveOut->m_hWaveOut);
    return true;
}

void CStereoSynthesis::BeginPresentation()
{
    m_gates.Clear();
    m_bHold = false;
    m_nOrigin = 0;
    for (COscillator* pOscillator : m_arOscillators) {
        if (pOscillator != nullptr)
            pOscillator->m_Bursts.Clear();
    }
    if (m_nTickInterval <= 0)
        return;
    // The lead lets every tick's change arrive before its frame is written;
    // the first burst then lasts one interval like every other.
    m_nOrigin = static_cast<std::uint32_t>(m_nLatency);
    m_grid.Begin(m_nOrigin, m_nTickInterval, m_nSampleRate, m_nLatency);
    for (COscillator* pOscillator : m_arOscillators) {
        if (pOscillator == nullptr)
            continue;
        // A tone carried over from the last presentation starts with its attack.
        if (pOscillator->m_bGate)
            m_gates.Push({pOscillator, m_nOrigin, TRUE});
        else
            pOscillator->EndRelease();
    }
    m_nHorizon = m_grid.Frame(1);
    m_bHold = true;
}

std::uint32_t CStereoSynthesis::StopFrame() const
{
    return m_nStopFrame;
}

std::uint32_t CStereoSynthesis::TickFrame(int k) const
{
    return m_grid.Frame(k);
}

void CStereoSynthesis::SetGateAt(COscillator* pOscillator, std::uint32_t nFrame, BOOL bOn)
{
    if (!m_bRunning || !m_gates.Push({pOscillator, nFrame, bOn}))
        pOscillator->SetGate(bOn);
}

void CStereoSynthesis::EndTick(int k)
{
    if (!m_bRunning || m_nTickInterval <= 0)
        return;
    MMTIME mmt{};
    mmt.wType = TIME_SAMPLES;
    if (waveOutGetPosition(m_pWaveOut->m_hWaveOut, &mmt, sizeof mmt) == MMSYSERR_NOERROR)
        m_grid.Observe(k, mmt.u.sample);
    m_nHorizon = m_grid.Frame(k + 1);
    {
        std::lock_guard lock(m_SleepLock);
        m_bKick = true;
    }
    m_SleepWake.notify_all();
}

BOOL CStereoSynthesis::CommandedGate(const COscillator* pOscillator) const
{
    BOOL bOn = FALSE;
    return m_gates.LastFor(pOscillator, bOn) ? bOn : pOscillator->m_bGate.load();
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
    m_SleepWake.wait_for(lock, std::chrono::milliseconds(m_nSleepMs), [this] { return !m_bRunning || m_bKick; });
    m_bKick = false;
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
    const DWORD nPlayed = PlayedFrames();
    if (m_bPrimed)
        SkipLateFrames(nPlayed);
    WriteUpTo(RenderLimit(nPlayed));
    m_bPrimed = true;
    PostClipNotice();
}

void CStereoSynthesis::WriteUpTo(std::uint32_t nTarget)
{
    m_pTargetPos->SetPosition(nTarget);
    int n = m_pWritePos->Distance(m_pTargetPos);
    if (n > m_nMixFrames / 2)
        n = m_nMixFrames / 2;
    if (n >= 1) {
        m_nMixFrom = m_pWritePos->m_nPosition;
        MixFrames(n);
        m_pWaveOut->WriteFrames(m_pWritePos->m_nBuffer, m_pWritePos->m_nOffset, m_pPcmBuffer, n);
    }
    m_pWritePos->m_nBuffer = m_pTargetPos->m_nBuffer;
    m_pWritePos->m_nOffset = m_pTargetPos->m_nOffset;
    m_pWritePos->m_nPosition = m_pTargetPos->m_nPosition;
}

// The target is the latency ahead of the play position, but not past the
// next tick's frame while that tick may still come in time.
std::uint32_t CStereoSynthesis::RenderLimit(std::uint32_t nPlayed) const
{
    const std::uint32_t nTarget = static_cast<std::uint32_t>(m_nLatency) + nPlayed;
    if (!m_bHold)
        return nTarget;
    const std::uint32_t nHorizon = m_nHorizon;
    if (FramesFrom(nPlayed + static_cast<std::uint32_t>(m_nGuard), nHorizon) <= 0 ||
        FramesFrom(nHorizon, nTarget) <= 0)
        return nTarget;
    const std::uint32_t nWritten = m_pWritePos->m_nPosition;
    return FramesFrom(nWritten, nHorizon) > 0 ? nHorizon : nWritten;
}

// Frames the device may already have taken are not written any more: they
// played as silence. The step goes on from where the device has not been.
void CStereoSynthesis::SkipLateFrames(std::uint32_t nPlayed)
{
    if (FramesFrom(nPlayed, m_pWritePos->m_nPosition) >= m_nTakeAhead)
        return;
    m_nGaps.fetch_add(1, kRelaxed);
    m_pWritePos->SetPosition(nPlayed + static_cast<std::uint32_t>(m_nGuard));
}

// Posted only when the value changes: nothing handles it, and a notice every
// step would wake the window thread a hundred times a second.
void CStereoSynthesis::PostClipNotice()
{
    const BOOL bClipped = m_bClipped.load(kRelaxed);
    if (bClipped == m_bClipPosted)
        return;
    m_bClipPosted = bClipped;
    PostMessage(m_hWndOwner, kClipNotice, static_cast<WPARAM>(bClipped), 0);
}
