#include "CMaskingNoise.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "CPcmQuantizer.h"
#include "Fft.h"
#include "MaskingBand.h"

namespace {

constexpr double kRampSeconds = 0.05;
constexpr double kGlideSeconds = 0.01;
constexpr auto kRelaxed = std::memory_order_relaxed;
// The same noise for every run: a band's sound is reproducible.
constexpr unsigned kSeed = 27;

// One period whose spectrum is flat over the band, random in phase, scaled
// to the power of a full-scale sine.
std::vector<float> BandNoise(double dCentreHz, int nSampleRate)
{
    const std::size_t n = CMaskingNoise::kPeriodFrames;
    const MaskingBand band = MaskingBandAround(dCentreHz);
    const double dBin = static_cast<double>(nSampleRate) / static_cast<double>(n);
    const auto first = static_cast<std::size_t>(std::max(1.0, std::ceil(band.dLowHz / dBin)));
    const auto last = static_cast<std::size_t>(std::min(n / 2.0 - 1.0, std::floor(band.dHighHz / dBin)));
    std::vector<std::complex<double>> spectrum(n);
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    for (std::size_t k = first; k <= last; ++k) {
        spectrum[k] = std::polar(1.0, phase(random));
        spectrum[n - k] = std::conj(spectrum[k]);
    }
    Fft(spectrum, true);
    double dPower = 0.0;
    for (const std::complex<double>& x : spectrum)
        dPower += x.real() * x.real();
    dPower /= static_cast<double>(n);
    const double dScale = dPower > 0.0 ? std::sqrt(0.5 / dPower) : 0.0;
    std::vector<float> period(n);
    for (std::size_t i = 0; i < n; ++i)
        period[i] = static_cast<float>(spectrum[i].real() * dScale);
    return period;
}

} // namespace

CMaskingNoise::CMaskingNoise(int nSampleRate)
    : m_dAmplitude(0.0)
    , m_nEar(1)
    , m_nSampleRate(nSampleRate)
    , m_nRampLength(std::max(1, static_cast<std::int32_t>(nSampleRate * kRampSeconds)))
    , m_dGlide(nSampleRate > 0 ? 1.0 - std::exp(-1.0 / (nSampleRate * kGlideSeconds)) : 1.0)
    , m_bGate(false)
    , m_nRampPos(0)
    , m_bRamping(false)
    , m_dLevel(0.0)
    , m_nPos(0)
{
}

void CMaskingNoise::SetBand(double dCentreHz)
{
    std::vector<float> period = BandNoise(dCentreHz, m_nSampleRate);
    std::lock_guard lock(m_Lock);
    m_period.swap(period);
    m_nPos = 0;
}

void CMaskingNoise::SetGate(bool bOn)
{
    m_bGate.store(bOn);
}

bool CMaskingNoise::IsSounding() const
{
    return m_bGate.load() || m_bRamping.load();
}

void CMaskingNoise::Silence()
{
    std::lock_guard lock(m_Lock);
    m_nRampPos = 0;
    m_bRamping.store(false);
}

double CMaskingNoise::NextEnvelope(bool bGate)
{
    if (bGate && m_nRampPos < m_nRampLength)
        ++m_nRampPos;
    else if (!bGate && m_nRampPos > 0)
        --m_nRampPos;
    if (m_nRampPos == m_nRampLength)
        return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * m_nRampPos / m_nRampLength);
}

void CMaskingNoise::Mix(std::int16_t* pPcm, const float* pMix, bool bMixOnEar, int n)
{
    std::lock_guard lock(m_Lock);
    const bool bGate = m_bGate.load(kRelaxed);
    const std::size_t nEar = m_nEar.load(kRelaxed) == 0 ? 0 : 1;
    // A NaN or negative level, as from a damaged profile, plays silence.
    const double dAsked = m_dAmplitude.load(kRelaxed);
    const double dTarget = std::isfinite(dAsked) && dAsked > 0.0 ? dAsked : 0.0;
    // Silent before its ramp begins: the level is already where it is asked.
    if (m_nRampPos == 0)
        m_dLevel = dTarget;
    for (int i = 0; i < n; ++i) {
        const double dEnvelope = NextEnvelope(bGate);
        m_dLevel += (dTarget - m_dLevel) * m_dGlide;
        const double dNoise = m_period.empty() ? 0.0 : m_period[m_nPos] * m_dLevel * dEnvelope;
        m_nPos = (m_nPos + 1) % kPeriodFrames;
        const double s = std::clamp((bMixOnEar ? pMix[i] : 0.0) + dNoise, -1.0, 1.0);
        pPcm[2 * static_cast<std::size_t>(i) + nEar] = CPcmQuantizer::Exact(static_cast<float>(s));
    }
    m_bRamping.store(m_nRampPos > 0, kRelaxed);
}
