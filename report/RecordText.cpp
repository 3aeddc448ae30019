#include "RecordText.h"

#include "HearingLevels.h"
#include "ReportText.h"

const char* const PLAYED_BELOW_SET_MARK = "*";
const char* const NEAR_NOISE_MARK = "≈";

namespace {

std::string MethodText(EMethod method)
{
    switch (method) {
    case EMethod::AutoUp:
        return "自動↑";
    case EMethod::AutoDown:
        return "自動↓";
    case EMethod::Guided:
        return "ガイド付き";
    case EMethod::Manual:
        break;
    }
    return "手動";
}

// The figure with its marks around it.
std::string Marked(const ResultRecord& record, double dLevel)
{
    const std::string level = OneDecimal(dLevel);
    if (record.flag == EFlag::AboveRange)
        return ">" + level;
    if (record.flag == EFlag::BelowRange)
        return "<" + level;
    return record.Shortfall() != EShortfall::None ? level + PLAYED_BELOW_SET_MARK : level;
}

std::string ShortfallText(const ResultRecord& record)
{
    const std::string played = OneDecimal(record.LevelDb()) + " dB";
    const auto relative = [](std::optional<double> dbfs) { return OneDecimal(*dbfs - LEVEL_DBFS_MIN) + " dB"; };
    switch (record.Shortfall()) {
    case EShortfall::Ramp:
        return "鳴った音は " + played + " で、設定した " + relative(record.setDbfs) +
               " に届いていません（音の立ち上がりが提示間隔より長いため）。";
    case EShortfall::SliderMoved:
        return "鳴った音は " + played + " で、スライダーの " + relative(record.sliderDbfs) +
               " に届いていません（停止の直前に動かしたスライダーが、まだ音に届いていませんでした）。";
    case EShortfall::Unknown:
        return "鳴った音は " + played + " で、スライダーの " + relative(record.sliderDbfs) + " に届いていません。";
    case EShortfall::None:
        break;
    }
    return {};
}

} // namespace

std::vector<EReportMark> MarksOf(const ResultRecord& record, bool bNearNoise)
{
    std::vector<EReportMark> marks;
    if (record.flag == EFlag::AboveRange)
        marks.push_back(EReportMark::AboveRange);
    if (record.flag == EFlag::BelowRange)
        marks.push_back(EReportMark::BelowRange);
    if (record.Shortfall() != EShortfall::None)
        marks.push_back(EReportMark::PlayedBelowSet);
    if (bNearNoise)
        marks.push_back(EReportMark::NearNoise);
    return marks;
}

std::string RelativeLevelText(const ResultRecord& record)
{
    return Marked(record, record.LevelDb());
}

std::optional<std::string> HearingLevelText(const ResultRecord& record, const SessionProfile& profile)
{
    const std::optional<double> dbHl = RecordDbHl(record, profile);
    return dbHl ? std::optional(Marked(record, *dbHl)) : std::nullopt;
}

std::string HowTaken(const ResultRecord& record, bool bNearNoise)
{
    std::string text = "測定: " + MethodText(record.method);
    if (record.Shortfall() != EShortfall::None)
        text.append("\n").append(PLAYED_BELOW_SET_MARK).append(" ").append(ShortfallText(record));
    if (bNearNoise)
        text.append("\n").append(NEAR_NOISE_MARK).append(" 周囲の騒音に近い状態で測りました。");
    return text;
}

std::string ThresholdLine(const ResultRecord& record, const std::optional<SessionProfile>& profile)
{
    const std::optional<std::string> hl = profile ? HearingLevelText(record, *profile) : std::nullopt;
    std::string line = EarText(record.nEar) + " " + std::to_string(record.nFrequency) + " Hz: " +
                       (hl ? *hl + " dB HL" : RelativeLevelText(record) + " dB");
    if (record.flag == EFlag::AboveRange)
        line += " (最大でも聞こえない)";
    else if (record.flag == EFlag::BelowRange)
        line += " (最小まで聞こえた)";
    return line;
}
