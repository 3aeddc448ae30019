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
        if (record == nullptr)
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
        if (const ResultRecord* before = baseline.Find(record.nEar, record.nFrequency))
            differences.push_back({record.nEar, record.nFrequency,
                                   static_cast<double>(Tenths(record.LevelDb()) - Tenths(before->LevelDb())) / 10.0});
    }
    return differences;
}

ShiftFlags FindShift(const CResultSession& current, const CResultSession& baseline)
{
    ShiftFlags flags{false, false};
    for (const int nEar : {EAR_LEFT, EAR_RIGHT}) {
        const auto now = MeanLevel(current, nEar, {2000, 3000, 4000});
        const auto before = MeanLevel(baseline, nEar, {2000, 3000, 4000});
        if (now && before && Tenths(*now - *before) >= Tenths(SHIFT_AVERAGE_DB))
            flags.bAverage = true;
    }
    for (const LevelDifference& difference : Differences(current, baseline)) {
        if (Tenths(difference.dDifference) >= Tenths(SHIFT_SINGLE_DB))
            flags.bSingle = true;
    }
    return flags;
}

bool IsComparable(const SessionInfo& current, const SessionInfo& baseline)
{
    return current.nSampleRate == baseline.nSampleRate && current.soundOutput == baseline.soundOutput;
}
