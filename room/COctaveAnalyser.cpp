#include "COctaveAnalyser.h"

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <mutex>
#include <numbers>

namespace {

// FFTW's planner is not thread-safe; analysers may be made on several threads.
std::mutex& PlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

int LengthFor(int nRate)
{
    int nLength = 1024;
    while (nLength < nRate * 0.3)
        nLength *= 2;
    return nLength;
}

// A sixth of an octave either side of the tone, but never less than the
// window's main lobe (four bins either side) and a margin.
constexpr double NOTCH_RATIO = 1.122462048309373; // 2^(1/6)
constexpr double NOTCH_MIN_BINS = 6.0;

double Overlap(double dA0, double dA1, double dB0, double dB1)
{
    return std::max(0.0, std::min(dA1, dB1) - std::max(dA0, dB0));
}

} // namespace

COctaveAnalyser::COctaveAnalyser(int nRate)
    : m_nRate(nRate), m_nLength(LengthFor(nRate)), m_window(static_cast<std::size_t>(m_nLength)),
      m_binPower(static_cast<std::size_t>(m_nLength / 2 + 1))
{
    double dWindowPower = 0.0;
    for (int n = 0; n < m_nLength; ++n) {
        // Blackman–Harris: side lobes 92 dB down, so a tone stays in its notch.
        const double x = 2.0 * std::numbers::pi * n / m_nLength;
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
        m_window[static_cast<std::size_t>(n)] = static_cast<float>(w);
        dWindowPower += w * w;
    }
    // One-sided bins (doubled) give the mean square; a full-scale sine's is 1/2.
    m_dNorm = 4.0 / (m_nLength * dWindowPower);
    {
        std::lock_guard lock(PlannerMutex());
        m_pIn = fftwf_alloc_real(static_cast<std::size_t>(m_nLength));
        m_pOut = fftwf_alloc_complex(static_cast<std::size_t>(m_nLength / 2 + 1));
        m_plan = fftwf_plan_dft_r2c_1d(m_nLength, m_pIn, static_cast<fftwf_complex*>(m_pOut), FFTW_ESTIMATE);
    }
    const int nBands = BandsAtRate(nRate);
    for (int i = 0; i < nBands; ++i) {
        const double dCentre = ROOM_BAND_CENTRES[static_cast<std::size_t>(i)];
        m_bands.push_back(Weights(dCentre / std::numbers::sqrt2, dCentre * std::numbers::sqrt2, 0.0, 0.0));
    }
    const double dBin = static_cast<double>(nRate) / m_nLength;
    for (int nFrequency : ROOM_WATCH_FREQUENCIES) {
        const int nBand = BandOf(nFrequency, nRate);
        if (nBand < 0) {
            m_watch.emplace_back();
            continue;
        }
        const double dCentre = ROOM_BAND_CENTRES[static_cast<std::size_t>(nBand)];
        const double dMinHalf = NOTCH_MIN_BINS * dBin;
        m_watch.push_back(Weights(dCentre / std::numbers::sqrt2, dCentre * std::numbers::sqrt2,
                                  std::min(nFrequency / NOTCH_RATIO, nFrequency - dMinHalf),
                                  std::max(nFrequency * NOTCH_RATIO, nFrequency + dMinHalf)));
    }
}

COctaveAnalyser::~COctaveAnalyser()
{
    std::lock_guard lock(PlannerMutex());
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_pIn);
    fftwf_free(m_pOut);
}

// Each bin stands for [k − ½, k + ½) bins of frequency; one cut by an edge
// counts with its share, so a band's width is exact at any bin spacing.
COctaveAnalyser::BinWeights COctaveAnalyser::Weights(double dLow, double dHigh, double dNotchLow,
                                                     double dNotchHigh) const
{
    const double dBin = static_cast<double>(m_nRate) / m_nLength;
    BinWeights bins;
    bins.nFirst = std::max(1, static_cast<int>(std::floor(dLow / dBin + 0.5)));
    const int nLast = std::min(m_nLength / 2 - 1, static_cast<int>(std::ceil(dHigh / dBin + 0.5)));
    double dKept = 0.0;
    for (int k = bins.nFirst; k <= nLast; ++k) {
        const double dFrom = (k - 0.5) * dBin;
        const double dTo = (k + 0.5) * dBin;
        const double dShare = Overlap(dFrom, dTo, dLow, dHigh) - Overlap(dFrom, dTo, dNotchLow, dNotchHigh);
        bins.weights.push_back(static_cast<float>(std::max(0.0, dShare) / dBin));
        dKept += std::max(0.0, dShare);
    }
    bins.fScale = dKept > 0.0 ? static_cast<float>((dHigh - dLow) / dKept) : 0.0f;
    return bins;
}

double COctaveAnalyser::Sum(const BinWeights& bins) const
{
    double dSum = 0.0;
    for (std::size_t i = 0; i < bins.weights.size(); ++i)
        dSum += bins.weights[i] * m_binPower[static_cast<std::size_t>(bins.nFirst) + i];
    return dSum * bins.fScale * m_dNorm;
}

void COctaveAnalyser::Analyse(const float* pSamples, BandFrame& frame)
{
    for (int n = 0; n < m_nLength; ++n)
        m_pIn[n] = pSamples[n] * m_window[static_cast<std::size_t>(n)];
    fftwf_execute(m_plan);
    const auto* pOut = static_cast<const fftwf_complex*>(m_pOut);
    for (std::size_t k = 0; k < m_binPower.size(); ++k)
        m_binPower[k] = pOut[k][0] * pOut[k][0] + pOut[k][1] * pOut[k][1];
    frame.bandPower.fill(0.0f);
    for (std::size_t i = 0; i < m_bands.size(); ++i)
        frame.bandPower[i] = static_cast<float>(Sum(m_bands[i]));
    for (std::size_t i = 0; i < m_watch.size(); ++i)
        frame.watchPower[i] = static_cast<float>(Sum(m_watch[i]));
}
