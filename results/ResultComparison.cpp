#include "ResultComparison.h"

#include <cmath>
#include <initializer_list>

namespace {

// Levels have one decimal; whole tenths compare without rounding surprises.
long Tenths(double dLevel)
{
    return std::lround(dLevel * 10.0);
}

std::optional<double> MeanLevel(const CResultSession& session, int nEar, std::initializer_list<int> frequencies)
{
    double dSum = 0.0;
    for (const int nFrequency : frequencies) {
        const ResultRecord* record = session.Find(nEar, nFrequency);
        if (record == nullptr || !record->CountsAsThreshold())
            return std::nullopt;
        dSum += record->LevelDb();
    }
    return dSum / static_cast<double>(frequencies.size());
}

} // namespace

std::optional<double> FourFrequencyAverage(const CResultSession& session, int nEar)
{
    return MeanLevel(session, nEar, {500, 1000, 2000, 4000});
}

std::vector<LevelDifference> Differences(const CResultSession& current, const CResultSession& baseline)
{
    std::vector<LevelDifference> differences;
    for (const ResultRecord& record : current.m_results) {
        const ResultRecord* before = baseline.Find(record.nEar, record.nFrequency);
        if (before != nullptr && record.CountsAsThreshold() && before->CountsAsThreshold())
            differences.push_back({record.nEar, record.nFrequency,
                                   static_cast<double>(Tenths(record.LevelDb()) - Tenths(before->LevelDb())) / 10.0});
    }
    return differences;
}

std::vector<ShiftFinding> FindShifts(const CResultSession& current, const CResultSession& baseline)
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
