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

std::vector<std::pair<int, int>> NearNoiseThresholds(const CResultSession& session)
{
    std::vector<std::pair<int, int>> near;
    if (!session.m_guided)
        return near;
    for (const ResultRecord& record : session.m_results) {
        const auto counts = session.m_guided->counts.find({record.nEar, record.nFrequency});
        if (record.method != EMethod::Guided || counts == session.m_guided->counts.end() || !counts->second.noise)
            continue;
        const std::optional<double> dOffset =
            session.m_info.profile ? session.m_info.profile->OffsetAt(record.nFrequency) : std::nullopt;
        const std::optional<double> dDbHl = dOffset ? std::optional(record.dLevelDbfs + *dOffset) : std::nullopt;
        if (IsNearNoise(*counts->second.noise, record.nFrequency, dDbHl))
            near.emplace_back(record.nEar, record.nFrequency);
    }
    return near;
}

int NoiseRepeats(const GuidedFigures& figures)
{
    int nRepeats = 0;
    for (const auto& [channel, counts] : figures.counts)
        nRepeats += counts.noise ? counts.noise->nRepeats : 0;
    return nRepeats;
}
