#include "ProfileOffsets.h"

#include "Retspl.h"

#include <cmath>

namespace {

// Mean per frequency over the tables that hold it.
FrequencyTable Mean(const std::vector<FrequencyTable>& tables)
{
    FrequencyTable sums;
    std::map<int, int> counts;
    for (const FrequencyTable& table : tables) {
        for (const auto& [nFrequency, dValue] : table) {
            sums[nFrequency] += dValue;
            ++counts[nFrequency];
        }
    }
    for (auto& [nFrequency, dSum] : sums)
        dSum /= counts[nFrequency];
    return sums;
}

} // namespace

FrequencyTable SplOffsets(const FrequencyTable& measuredSpl)
{
    FrequencyTable offsets;
    for (const auto& [nFrequency, dSpl] : measuredSpl) {
        if (const auto retspl = RetsplAt(nFrequency))
            offsets[nFrequency] = (dSpl - CALIBRATION_TONE_DBFS) - *retspl;
    }
    return offsets;
}

FrequencyTable SplOffsetsFrom1000(double dSpl1000)
{
    FrequencyTable flat;
    for (const RetsplEntry& entry : RETSPL_TABLE)
        flat[entry.nFrequency] = dSpl1000;
    return SplOffsets(flat);
}

std::optional<double> EstimatedOffset6000(const FrequencyTable& offsets)
{
    const auto low = offsets.find(4000);
    const auto high = offsets.find(8000);
    if (low == offsets.end() || high == offsets.end())
        return std::nullopt;
    const double dShare = std::log2(6000.0 / 4000.0); // of the octave from 4000 to 8000 Hz
    return low->second + (high->second - low->second) * dShare;
}

FrequencyTable ListenerThresholds(const CResultSession& session)
{
    std::vector<FrequencyTable> ears(2);
    for (const ResultRecord& record : session.m_results) {
        if (record.flag == EFlag::Ok)
            ears[static_cast<std::size_t>(record.nEar)][record.nFrequency] = record.dLevelDbfs;
    }
    return Mean(ears);
}

FrequencyTable BiologicalOffsets(const std::vector<FrequencyTable>& listeners)
{
    FrequencyTable offsets = Mean(listeners);
    for (auto& [nFrequency, dValue] : offsets)
        dValue = -dValue + 0.0;
    return offsets;
}
