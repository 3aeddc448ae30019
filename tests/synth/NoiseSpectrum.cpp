#include "NoiseSpectrum.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "Fft.h"

BandPower MeasureBand(const std::vector<double>& samples, int rate, double dLowHz, double dHighHz, double dGuardHz)
{
    std::size_t n = 1;
    while (n * 2 <= samples.size())
        n *= 2;
    std::vector<std::complex<double>> x(n);
    double dWindowPower = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        x[i] = samples[i] * w;
        dWindowPower += w * w;
    }
    Fft(x, false);
    double dIn = 0.0;
    double dOut = 0.0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double f = static_cast<double>(k) * rate / static_cast<double>(n);
        const double p = 2.0 * std::norm(x[k]) / (static_cast<double>(n) * dWindowPower);
        (f >= dLowHz - dGuardHz && f <= dHighHz + dGuardHz ? dIn : dOut) += p;
    }
    constexpr double kFullScale = 32767.0;
    return {10.0 * std::log10(2.0 * dIn / (kFullScale * kFullScale)), 10.0 * std::log10(dOut / dIn)};
}
