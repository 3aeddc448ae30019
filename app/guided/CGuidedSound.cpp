#include "CGuidedSound.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "COscillator.h"
#include "CStereoSynthesis.h"
#include "CWaveOut2.h"
#include "MMSystem.h"
#include "RecordingRule.h"

namespace {

// Well beyond the 90 ms the render thread writes ahead, so a gate is never late.
constexpr double SCHEDULE_MARGIN_SECONDS = 0.25;
// The device updates its position about every 10 ms period.
constexpr double MAX_CARRY_SECONDS = 0.02;

} // namespace

CGuidedSound::CGuidedSound(CStereoSynthesis* pSynth) : m_pSynth(pSynth) {}

CGuidedSound::~CGuidedSound()
{
    End();
}

COscillator* CGuidedSound::Oscillator() const
{
    if (m_pSynth == nullptr || m_pSynth->m_arOscillators.empty())
        return nullptr;
    return m_pSynth->m_arOscillators[0];
}

bool CGuidedSound::Begin()
{
    COscillator* pOscillator = Oscillator();
    if (pOscillator == nullptr)
        return false;
    // Silent until the first tone's frame; no tick grid holds the stream.
    pOscillator->SetGate(FALSE);
    pOscillator->EndRelease();
    SilenceNoise();
    m_pSynth->m_nTickInterval = 0;
    m_nBase = m_nEnded;
    m_nReported = -1;
    m_pSynth->Start();
    m_bBegun = m_pSynth->m_bRunning;
    return IsRunning();
}

void CGuidedSound::End()
{
    if (!IsRunning())
        return;
    m_nEnded = Position();
    m_bBegun = false;
    m_pSynth->Stop();
    // The channels share the engine: no noise is left for them.
    SilenceNoise();
}

// Only while the engine is stopped.
void CGuidedSound::SilenceNoise()
{
    if (m_pSynth == nullptr)
        return;
    m_pSynth->m_MaskingNoise.SetGate(false);
    m_pSynth->m_MaskingNoise.Silence();
}

bool CGuidedSound::SetMasking(int nToneEar, int nFrequency, std::optional<double> dNoiseDbfs)
{
    if (m_pSynth == nullptr)
        return true;
    CMaskingNoise& noise = m_pSynth->m_MaskingNoise;
    if (!dNoiseDbfs) {
        noise.SetGate(false);
        return true;
    }
    if (nFrequency != m_nNoiseBand) {
        try {
            noise.SetBand(nFrequency);
        } catch (const std::bad_alloc&) {
            noise.SetGate(false);
            return false;
        }
        m_nNoiseBand = nFrequency;
    }
    noise.m_nEar = nToneEar == 0 ? 1 : 0;
    noise.m_dAmplitude = std::pow(10.0, *dNoiseDbfs / 20.0);
    noise.SetGate(true);
    return true;
}

bool CGuidedSound::IsRunning() const
{
    return m_bBegun && m_pSynth != nullptr && m_pSynth->m_bRunning;
}

std::int64_t CGuidedSound::Position() const
{
    const std::int64_t nDevice = m_nBase + DevicePosition();
    const auto now = std::chrono::steady_clock::now();
    if (nDevice != m_nReported) {
        m_nReported = nDevice;
        m_changed = now;
    }
    // Never more than one update's worth ahead of what the device said.
    const double dSince = std::min(std::chrono::duration<double>(now - m_changed).count(), MAX_CARRY_SECONDS);
    m_nLastAnswer = std::max(m_nLastAnswer, nDevice + Frames(dSince));
    return m_nLastAnswer;
}

std::int64_t CGuidedSound::DevicePosition() const
{
    if (!IsRunning())
        return 0;
    MMTIME mmt{};
    mmt.wType = TIME_SAMPLES;
    if (waveOutGetPosition(m_pSynth->m_pWaveOut->m_hWaveOut, &mmt, sizeof mmt) != MMSYSERR_NOERROR)
        return 0;
    return static_cast<std::int64_t>(mmt.u.sample);
}

std::int64_t CGuidedSound::Frames(double dSeconds) const
{
    return std::llround(dSeconds * m_pSynth->m_nSampleRate);
}

std::int64_t CGuidedSound::EarliestStart() const
{
    return Position() + Frames(SCHEDULE_MARGIN_SECONDS);
}

std::int64_t CGuidedSound::Play(int nEar, int nFrequency, double dLevelDbfs, std::int64_t nStart,
                                std::int64_t nLength)
{
    COscillator* pOscillator = Oscillator();
    if (pOscillator == nullptr || !IsRunning())
        return nStart;
    const std::int64_t nFrom = std::max(nStart, EarliestStart());
    // Between tones the oscillator is silent, so these take effect unheard.
    pOscillator->m_dFrequency = static_cast<double>(nFrequency);
    pOscillator->m_dAmplitude = std::pow(10.0, dLevelDbfs / 20.0);
    m_pSynth->m_bLeftChannel = nEar == 0 ? 1 : 0;
    m_pSynth->m_bRightChannel = nEar == 0 ? 0 : 1;
    const auto nStreamFrame = static_cast<std::uint32_t>(nFrom - m_nBase);
    m_pSynth->SetGateAt(pOscillator, nStreamFrame, TRUE);
    m_pSynth->SetGateAt(pOscillator, nStreamFrame + static_cast<std::uint32_t>(nLength), FALSE);
    return nFrom;
}

std::optional<double> CGuidedSound::PlayedDbfs(std::int64_t nStart) const
{
    const COscillator* pOscillator = Oscillator();
    if (pOscillator == nullptr)
        return std::nullopt;
    BurstReport bursts[CBurstLog::kCapacity];
    const int n = pOscillator->m_Bursts.Read(bursts);
    const auto nStreamFrame = static_cast<std::uint32_t>(nStart - m_nBase);
    for (int i = 0; i < n; ++i) {
        if (bursts[i].nStartFrame == nStreamFrame && bursts[i].end == EBurstEnd::Gate)
            return LevelDbfsOfPeak(bursts[i].dPeak);
    }
    return std::nullopt;
}
