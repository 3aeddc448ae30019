#include "CNoiseWatch.h"

#include <algorithm>

#include "AmbientLimits.h"
#include "RoomJudgement.h"

namespace {

// A silent room in a test, or a microphone quieter than any real one: changes
// are counted from here.
constexpr double BASELINE_FLOOR_DBFS = -100.0;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

CNoiseWatch::CNoiseWatch(const BandLevels& baseline, int nRate, std::optional<double> dMicOffsetDb)
    : m_baseline(baseline), m_nRate(nRate), m_dMicOffsetDb(dMicOffsetDb)
{
}

bool CNoiseWatch::Watches(int nFrequency) const
{
    return BandOf(nFrequency, m_nRate) >= 0 && WatchIndexOf(nFrequency) >= 0;
}

double CNoiseWatch::BaselineDbfs(int nFrequency) const
{
    return std::max(m_baseline.watchDbfs[static_cast<std::size_t>(WatchIndexOf(nFrequency))], BASELINE_FLOOR_DBFS);
}

double CNoiseWatch::LimitDbfs(int nFrequency, std::optional<double> dLevelDbHl) const
{
    const int nBand = BandOf(nFrequency, m_nRate);
    const std::optional<double> dLimitSpl =
        nBand >= 0 ? AmbientLimitDbSpl(ROOM_BAND_CENTRES[static_cast<std::size_t>(nBand)]) : std::nullopt;
    if (m_dMicOffsetDb && dLevelDbHl && dLimitSpl)
        return *dLimitSpl + std::max(0.0, *dLevelDbHl) - *m_dMicOffsetDb;
    return BaselineDbfs(nFrequency) + ROOM_CHANGE_DB;
}

bool CNoiseWatch::Spoils(int nEar, int nFrequency, std::optional<double> dLevelDbHl, double dLoudestDbfs,
                         double dMeanDbfs)
{
    if (!Watches(nFrequency))
        return false;
    Tally& tally = m_tallies[{nEar, nFrequency}];
    if (dLoudestDbfs >= LimitDbfs(nFrequency, dLevelDbHl)) {
        ++tally.nRepeats;
        ++m_nSpoiltInARow;
        return true;
    }
    tally.levels.push_back(dMeanDbfs);
    m_nSpoiltInARow = 0;
    return false;
}

std::optional<ThresholdNoise> CNoiseWatch::NoiseOf(int nEar, int nFrequency) const
{
    const auto it = m_tallies.find({nEar, nFrequency});
    if (it == m_tallies.end() || it->second.levels.empty())
        return std::nullopt;
    ThresholdNoise noise;
    noise.dMedianDbfs = Median(it->second.levels);
    noise.dRiseDb = noise.dMedianDbfs - BaselineDbfs(nFrequency);
    if (m_dMicOffsetDb)
        noise.dMedianDbSpl = noise.dMedianDbfs + *m_dMicOffsetDb;
    noise.nRepeats = it->second.nRepeats;
    return noise;
}

void CNoiseWatch::Forget(int nEar)
{
    std::erase_if(m_tallies, [nEar](const auto& entry) { return entry.first.first == nEar; });
}
