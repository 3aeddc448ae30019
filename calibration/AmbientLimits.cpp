#include "AmbientLimits.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, double>, 7> LIMITS = {{
    {125, 35.0}, {250, 25.0}, {500, 21.0}, {1000, 26.0}, {2000, 34.0}, {4000, 37.0}, {8000, 37.0},
}};

} // namespace

std::optional<double> AmbientLimitDbSpl(int nBandCentre)
{
    for (const auto& [nCentre, dLimit] : LIMITS) {
        if (nCentre == nBandCentre)
            return dLimit;
    }
    return std::nullopt;
}
