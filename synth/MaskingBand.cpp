#include "MaskingBand.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr std::array<std::pair<double, double>, 9> kWidths{{
    {125.0, 100.0},
    {250.0, 100.0},
    {500.0, 115.0},
    {1000.0, 160.0},
    {2000.0, 300.0},
    {3000.0, 470.0},
    {4000.0, 700.0},
    {6000.0, 1100.0},
    {8000.0, 1600.0},
}};

} // namespace

double MaskingBandwidth(double dCentreHz)
{
    if (dCentreHz <= kWidths.front().first)
        return kWidths.front().second;
    if (dCentreHz >= kWidths.back().first)
        return kWidths.back().second * dCentreHz / kWidths.back().first;
    // Between the listed frequencies, on a log-log line.
    std::size_t i = 1;
    while (kWidths[i].first < dCentreHz)
        ++i;
    const auto [f0, w0] = kWidths[i - 1];
    const auto [f1, w1] = kWidths[i];
    const double t = std::log(dCentreHz / f0) / std::log(f1 / f0);
    return w0 * std::pow(w1 / w0, t);
}

MaskingBand MaskingBandAround(double dCentreHz)
{
    const double dHalf = MaskingBandwidth(dCentreHz) / 2.0;
    return {dCentreHz - dHalf, dCentreHz + dHalf};
}
