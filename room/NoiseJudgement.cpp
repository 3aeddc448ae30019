#include "NoiseJudgement.h"

#include "AmbientLimits.h"
#include "RoomBands.h"

const char* const NOISE_NOT_CHECKED_TEXT = "周囲の騒音は確認していません";

namespace {

constexpr double NEAR_RISE_DB = 5.0;
// The bands are named by their centres whatever the rate.
constexpr int ANY_RATE = 48000;

} // namespace

bool IsNearNoise(const ThresholdNoise& noise, int nFrequency, std::optional<double> dThresholdDbHl)
{
    const int nBand = BandOf(nFrequency, ANY_RATE);
    const std::optional<double> dLimit =
        nBand >= 0 ? AmbientLimitDbSpl(ROOM_BAND_CENTRES[static_cast<std::size_t>(nBand)]) : std::nullopt;
    if (noise.dMedianDbSpl && dThresholdDbHl && dLimit)
        return *noise.dMedianDbSpl - *dLimit > *dThresholdDbHl;
    return noise.dRiseDb >= NEAR_RISE_DB;
}
