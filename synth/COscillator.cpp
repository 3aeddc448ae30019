#include "COscillator.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kThreeHalfPi = 3.0 * kPi / 2.0;
constexpr double kMinusPi = -kPi;
constexpr double kLn1e6 = 13.815510558; // a ramp spans 120 dB
constexpr double kTopFrequency = 20000.0;
constexpr double kMsPerOctave = 20.0;
constexpr double kMsPerSecond = 1000.0;
constexpr std::int32_t kRampAtZeroHz = 44100;
// Comfortably above any finite result of the formula at a real rate, and far
// enough below INT32_MAX that the ramp counters cannot overflow.
constexpr double kLongestRamp = 1 << 30;

constexpr auto kRelaxed = std::memory_order_relaxed;
}

COscillator::COscillator(int nSampleRate)
    : m_nSampleRate(nSampleRate)
    , m_dFrequency(0.0)
    , m_dAmplitude(0.0)
    , m_nWaveform(0)
    , m_dPhase(0.0)
    , m_nRampLength(static_cast<std::int32_t>(std::int64_t{nSampleRate} * 20 / 1000))
    , m_nRampPos(0)
    , m_dRampCoef(kLn1e6 / m_nRampLength)
    , m_bGate(TRUE)
    , m_bAttack(FALSE)
    , m_bRelease(FALSE)
    , m_dBurstPeak(0.0)
{
}

COscillator::~COscillator() = default;

std::int32_t COscillator::RampLength(double dFrequency) const
{
    if (dFrequency == 0.0)
        return kRampAtZeroHz;
    double dLength = kTopFrequency / dFrequency;
    dLength = std::log(dLength);
    dLength = dLength / std::log(2.0);
    dLength = dLength + 1.0;
    dLength = dLength * (m_nSampleRate * kMsPerOctave / kMsPerSecond);
    // From 40000 Hz up, and for negative, infinite or NaN frequencies, the
    // formula gives no usable count: switch within one sample instead.
    if (!(dLength >= 1.0 && dLength <= kLongestRamp))
        return 1;
    return static_cast<std::int32_t>(dLength);
}

void COscillator::SetGate(BOOL bOn)
{
    const double dFrequency = m_dFrequency.load(kRelaxed);
    std::lock_guard lock(m_GateLock);
    m_bGate = bOn;
    m_nRampPos = 0;
    m_nRampLength = RampLength(dFrequency);
    m_dRampCoef = kLn1e6 / m_nRampLength;
    if (bOn) {
        m_bAttack = TRUE;
        m_dPhase = 0.0;
        m_dBurstPeak = 0.0;
    } else {
        m_bRelease = TRUE;
    }
}

void COscillator::SetGateAtFrame(BOOL bOn, std::uint32_t nFrame)
{
    SetGate(bOn);
    if (bOn)
        m_Bursts.Begin(nFrame, m_dAmplitude.load(kRelaxed));
    else
        m_Bursts.End(nFrame);
}

void COscillator::CutBurstAt(std::uint32_t nFrame)
{
    m_Bursts.DropFrom(nFrame);
    std::uint32_t nStart = 0;
    if (m_Bursts.SoundsAt(nFrame, nStart))
        m_Bursts.CutAt(nFrame, PeakBefore(static_cast<std::int32_t>(nFrame - nStart)));
}

// The largest sample of the burst's first nFrames, computed again: the render
// step wrote beyond the stop. The attack only rises, so the last period holds it.
double COscillator::PeakBefore(std::int32_t nFrames) const
{
    const double dFrequency = m_dFrequency.load(kRelaxed);
    const double inc = PhaseStep();
    const std::int32_t nLength = RampLength(dFrequency);
    const double dCoef = kLn1e6 / nLength;
    const double dPeriod = dFrequency > 0.0 ? m_nSampleRate / dFrequency : m_nSampleRate;
    const std::int32_t nFrom = std::max(0, nFrames - static_cast<std::int32_t>(std::min(dPeriod, 1e6)) - 1);
    double dPeak = 0.0;
    for (std::int32_t k = nFrom; k < nFrames; ++k) {
        double y = m_dAmplitude.load(kRelaxed) * Shape(k * inc);
        if (k < nLength)
            y *= std::exp((k - nLength) * dCoef);
        dPeak = std::max(dPeak, std::fabs(y));
    }
    return dPeak;
}

void COscillator::EndRelease()
{
    std::lock_guard lock(m_GateLock);
    m_bRelease = FALSE;
}

double COscillator::Triangle(double x)
{
    const double a = std::fmod(x, kTwoPi);
    if (a < kHalfPi)
        return 4.0 * a / kTwoPi;
    if (a < kThreeHalfPi)
        return 1.0 - 4.0 * (a - kHalfPi) / kTwoPi;
    return 4.0 * (a - kThreeHalfPi) / kTwoPi - 1.0;
}

double COscillator::Shape(double x) const
{
    switch (m_nWaveform.load(kRelaxed)) {
    case 0:
        return std::sin(x);
    case 1:
        return Triangle(x);
    case 2: {
        const double b = std::fmod(x, kTwoPi);
        return b < kPi ? b / kMinusPi : 1.0 - (b - kPi) / kPi;
    }
    case 3:
        return std::fmod(x, kTwoPi) < kPi ? 1.0 : -1.0;
    default:
        return 0.0;
    }
}

double COscillator::PhaseStep() const
{
    const double inc = kTwoPi / (m_nSampleRate / m_dFrequency.load(kRelaxed));
    // An infinite or NaN frequency would poison the phase for good; hold it
    // as frequency 0 does.
    return std::isfinite(inc) ? inc : 0.0;
}

int COscillator::Render(float* pMix, int nFrames)
{
    std::lock_guard lock(m_GateLock);
    const double inc = PhaseStep();
    const BOOL bGate = m_bGate.load(kRelaxed);
    BOOL bAttack = m_bAttack;
    BOOL bRelease = m_bRelease.load(kRelaxed);
    const std::int32_t nLength = m_nRampLength;
    double off = 0.0;
    double dPeak = m_dBurstPeak;
    int nSounding = nFrames;
    for (int i = 0; i < nFrames; ++i) {
        double y = m_dAmplitude.load(kRelaxed) * Shape(m_dPhase + off);
        const std::int32_t k = m_nRampPos + i;
        if (bAttack) {
            if (k >= nLength)
                bAttack = FALSE;
            else
                y *= std::exp((k - nLength) * m_dRampCoef);
        }
        if (bRelease) {
            if (k >= nLength) {
                bRelease = FALSE;
                if (!bGate)
                    nSounding = i + 1;
            }
            y *= std::exp(-k * m_dRampCoef);
        } else if (!bGate) {
            y = 0.0;
        }
        if (bGate)
            dPeak = std::max(dPeak, std::fabs(y));
        pMix[i] += static_cast<float>(y);
        off += inc;
    }
    m_dPhase = std::fmod(m_dPhase + off, kTwoPi);
    m_bAttack = bAttack;
    m_bRelease.store(bRelease, kRelaxed);
    if (bAttack || bRelease)
        m_nRampPos += nFrames;
    m_dBurstPeak = dPeak;
    if (bGate)
        m_Bursts.RaisePeak(dPeak);
    return nSounding;
}
