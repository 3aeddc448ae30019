#include "ResultComparison.h"

#include <cmath>
#include <initializer_list>

namespace {

// Levels have one decimal; whole tenths compare without rounding surprises.
long Tenths(double dLevel)
{
    return std::lround(dLevel * 10.0);
}

std::optional<double> MeanLevel(const ChannelLevels& levels, int nEar, std::initializer_list<int> frequencies)
{
    double dSum = 0.0;
    for (const int nFrequency : frequencies) {
        const auto it = levels.find({nEar, nFrequency});
        if (it == levels.end())
            return std::nullopt;
        dSum += it->second;
    }
    return dSum / static_cast<double>(frequencies.size());
}

} // namespace

std::optional<double> FourFrequencyAverage(const CResultSession& session, int nEar)
{
    return MeanLevel(RelativeLevels(session), nEar, {500, 1000, 2000, 4000});
}

ChannelLevels RelativeLevels(const CResultSession& session)
{
    ChannelLevels levels;
    for (const ResultRecord& record : session.m_results) {
        if (record.CountsAsThreshold())
            levels[{record.nEar, record.nFrequency}] = record.LevelDb();
    }
    return levels;
}

std::vector<LevelDifference> Differences(const CResultSession& current, const CResultSession& baseline)
{
    return Differences(RelativeLevels(current), RelativeLevels(baseline));
}

std::vector<LevelDifference> Differences(const ChannelLevels& current, const ChannelLevels& baseline)
{
    std::vector<LevelDifference> differences;
    for (const auto& [channel, dLevel] : current) {
        const auto before = baseline.find(channel);
        if (before != baseline.end())
            differences.push_back({channel.first, channel.second,
                                   static_cast<double>(Tenths(dLevel) - Tenths(before->second)) / 10.0});
    }
    return differences;
}

std::vector<ShiftFinding> FindShifts(const CResultSession& current, const CResultSession& baseline)
{
    return FindShifts(RelativeLevels(current), RelativeLevels(baseline));
}

std::vector<ShiftFinding> FindShifts(const ChannelLevels& current, const ChannelLevels& baseline)
{
    std::vector<ShiftFinding> findings;
    const std::vector<LevelDifference> differences = Differences(current, baseline);
    for (const int nEar : {EAR_RIGHT, EAR_LEFT}) {
        const auto now = MeanLevel(current, nEar, {2000, 3000, 4000});
        const auto before = MeanLevel(baseline, nEar, {2000, 3000, 4000});
        if (now && before && Tenths(*now - *before) >= Tenths(SHIFT_AVERAGE_DB))
            findings.push_back({nEar, 0, static_cast<double>(Tenths(*now - *before)) / 10.0});
        for (const LevelDifference& difference : differences) {
            if (difference.nEar == nEar && Tenths(difference.dDifference) >= Tenths(SHIFT_SINGLE_DB))
                findings.push_back({nEar, difference.nFrequency, difference.dDifference});
        }
    }
    return findings;
}

std::vector<EIncomparable> IncomparableReasons(const SessionInfo& current, const SessionInfo& baseline)
{
    std::vector<EIncomparable> reasons;
    if (current.nSampleRate != baseline.nSampleRate)
        reasons.push_back(EIncomparable::SampleRate);
    if (current.soundOutput != baseline.soundOutput)
        reasons.push_back(EIncomparable::Output);
    if (current.nVolumePercent < 0 || current.nVolumePercent != baseline.nVolumePercent ||
        current.bMuted != baseline.bMuted)
        reasons.push_back(EIncomparable::Volume);
    return reasons;
}

bool IsComparable(const SessionInfo& current, const SessionInfo& baseline)
{
    return IncomparableReasons(current, baseline).empty();
}
