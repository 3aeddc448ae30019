#include "ReportTableBuilder.h"

#include <algorithm>

#include "HearingLevels.h"
#include "NoiseJudgement.h"
#include "RecordText.h"
#include "ReportText.h"

namespace {

using Channels = std::vector<std::pair<int, int>>;

bool Holds(const Channels& channels, int nEar, int nFrequency)
{
    return std::find(channels.begin(), channels.end(), std::pair{nEar, nFrequency}) != channels.end();
}

std::string WithNoiseMark(std::string text, bool bNearNoise)
{
    return bNearNoise ? text + NEAR_NOISE_MARK : text;
}

std::string Label(int nEar, const char* suffix)
{
    return std::string(nEar == EAR_RIGHT ? "右" : "左") + suffix;
}

ReportRow LevelRow(const CResultSession& session, int nEar, const std::vector<int>& frequencies,
                   const Channels& nearNoise)
{
    ReportRow row{ERowKind::Level, nEar, Label(nEar, ""), {}, {}};
    for (const int nFrequency : frequencies) {
        const ResultRecord* record = session.Find(nEar, nFrequency);
        const bool bNear = Holds(nearNoise, nEar, nFrequency);
        row.cells.push_back(record != nullptr ? WithNoiseMark(RelativeLevelText(*record), bNear) : std::string());
        row.tips.push_back(record != nullptr ? HowTaken(*record, bNear) : std::string());
    }
    const auto average = FourFrequencyAverage(session, nEar);
    row.cells.push_back(average ? OneDecimal(*average) : std::string());
    row.tips.emplace_back();
    return row;
}

std::optional<double> MeanOf(const ChannelLevels& levels, int nEar)
{
    double dSum = 0.0;
    for (const int nFrequency : {500, 1000, 2000, 4000}) {
        const auto it = levels.find({nEar, nFrequency});
        if (it == levels.end())
            return std::nullopt;
        dSum += it->second;
    }
    return dSum / 4.0;
}

ReportRow DifferenceRow(const ScaledComparison& comparison, int nEar, const std::vector<int>& frequencies)
{
    ReportRow row{ERowKind::Difference, nEar, Label(nEar, " 差"), {}, {}, !comparison.IsComparable()};
    const std::string tip = comparison.IsComparable() ? std::string() : "比較不可: " + comparison.reason;
    const std::vector<LevelDifference> differences = Differences(comparison.current, comparison.baseline);
    for (const int nFrequency : frequencies) {
        std::string cell;
        for (const LevelDifference& difference : differences) {
            if (difference.nEar == nEar && difference.nFrequency == nFrequency)
                cell = SignedOneDecimal(difference.dDifference);
        }
        row.cells.push_back(cell);
        row.tips.push_back(tip);
    }
    const auto now = MeanOf(comparison.current, nEar);
    const auto before = MeanOf(comparison.baseline, nEar);
    row.cells.push_back(now && before ? SignedOneDecimal(*now - *before) : std::string());
    row.tips.push_back(tip);
    return row;
}

// Marked like the relative levels; the average is 4分法B.
ReportRow HearingLevelRow(const CResultSession& session, int nEar, const std::vector<int>& frequencies,
                          const Channels& nearNoise)
{
    const SessionProfile& profile = *session.m_info.profile;
    ReportRow row{ERowKind::HearingLevel, nEar, Label(nEar, " HL"), {}, {}};
    for (const int nFrequency : frequencies) {
        const ResultRecord* record = session.Find(nEar, nFrequency);
        const bool bNear = Holds(nearNoise, nEar, nFrequency);
        const std::optional<std::string> text = record != nullptr ? HearingLevelText(*record, profile) : std::nullopt;
        row.cells.push_back(text ? WithNoiseMark(*text, bNear) : std::string());
        row.tips.push_back(text ? HowTaken(*record, bNear) : std::string());
    }
    const auto average = HearingAverage(EarHearingLevels(session, profile, nEar), EAverage::FourB);
    row.cells.push_back(average ? OneDecimal(average->dDbHl) : std::string());
    row.tips.emplace_back();
    return row;
}

} // namespace

ReportTable BuildReportTable(const CResultSession& current, const ScaledComparison* comparison,
                             const std::vector<int>& frequencies)
{
    ReportTable table{frequencies, {"dB"}, {}};
    for (const int nFrequency : frequencies)
        table.header.push_back(FrequencyLabel(nFrequency));
    table.header.push_back("平均");
    const Channels nearNoise = NearNoiseThresholds(current);
    for (const int nEar : {EAR_RIGHT, EAR_LEFT})
        table.rows.push_back(LevelRow(current, nEar, frequencies, nearNoise));
    if (comparison != nullptr) {
        for (const int nEar : {EAR_RIGHT, EAR_LEFT})
            table.rows.push_back(DifferenceRow(*comparison, nEar, frequencies));
    }
    if (current.m_info.profile) {
        for (const int nEar : {EAR_RIGHT, EAR_LEFT})
            table.rows.push_back(HearingLevelRow(current, nEar, frequencies, nearNoise));
    }
    return table;
}
