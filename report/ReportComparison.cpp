#include "ReportComparison.h"

#include "HearingLevels.h"
#include "ReportText.h"

ChannelLevels HearingLevelsOf(const CResultSession& session)
{
    ChannelLevels levels;
    if (!session.m_info.profile)
        return levels;
    for (const ResultRecord& record : session.m_results) {
        if (!record.CountsAsThreshold())
            continue;
        if (const std::optional<double> dbHl = RecordDbHl(record, *session.m_info.profile))
            levels[{record.nEar, record.nFrequency}] = *dbHl;
    }
    return levels;
}

ScaledComparison CompareOnOneScale(const CResultSession& current, const CResultSession& baseline)
{
    const bool bCurrent = current.m_info.profile.has_value();
    const bool bBaseline = baseline.m_info.profile.has_value();
    if (bCurrent && bBaseline)
        return {true, true, HearingLevelsOf(current), HearingLevelsOf(baseline), {}};
    ScaledComparison comparison{false, bCurrent == bBaseline, RelativeLevels(current), RelativeLevels(baseline), {}};
    if (bCurrent != bBaseline)
        comparison.reason = bCurrent ? "基準の測定は校正されていません" : "基準の測定だけが校正されています";
    else if (const auto reasons = IncomparableReasons(current.m_info, baseline.m_info); !reasons.empty())
        comparison.reason = IncomparableText(reasons);
    return comparison;
}
