#include "RecordText.h"

#include "HearingLevels.h"
#include "ReportText.h"

const char* const PLAYED_BELOW_SET_MARK = "*";
const char* const NEAR_NOISE_MARK = "≈";
const char* const MASKED_MARK = "M";
const char* const DOUBT_MARK = "?";
const char* const ESTIMATED_MARK = "推";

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

bool IsMasked(const ResultRecord& record)
{
    return record.maskingDbfs && record.CountsAsThreshold();
}

// The figure with its marks around it: a level that is no threshold shows
// only that.
std::string Marked(const ResultRecord& record, double dLevel)
{
    const std::string level = OneDecimal(dLevel);
    if (!record.CountsAsThreshold())
        return level + DOUBT_MARK;
    if (record.flag == EFlag::AboveRange)
        return ">" + level;
    if (record.flag == EFlag::BelowRange)
        return "<" + level;
    if (IsMasked(record))
        return level + MASKED_MARK;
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
    if (IsMasked(record))
        marks.push_back(EReportMark::Masked);
    if (record.flag == EFlag::MaskingDilemma)
        marks.push_back(EReportMark::MaskingDilemma);
    if (record.PossibleShadow())
        marks.push_back(EReportMark::PossibleShadow);
    if (!record.IsReliable())
        marks.push_back(EReportMark::Unreliable);
    return marks;
}

std::string RelativeLevelText(const ResultRecord& record)
{
    return Marked(record, record.LevelDb());
}

std::optional<std::string> HearingLevelText(const ResultRecord& record, const SessionProfile& profile)
{
    const std::optional<double> dbHl = RecordDbHl(record, profile);
    if (!dbHl)
        return std::nullopt;
    const bool bEstimated = profile.estimatedHz.count(record.nFrequency) != 0;
    return (bEstimated ? ESTIMATED_MARK : "") + Marked(record, *dbHl);
}

std::string HowTaken(const ResultRecord& record, bool bNearNoise)
{
    std::string text = "測定: " + MethodText(record.method);
    if (!record.IsReliable())
        text.append("\n").append(DOUBT_MARK).append(" 不確実: 2 回測っても答えがそろわず、しきい値を決められませんでした。");
    else if (record.flag == EFlag::MaskingDilemma)
        text.append("\n").append(DOUBT_MARK).append(" マスキングのジレンマ: 雑音を強めても値が定まらず、しきい値ではありません。");
    else if (record.PossibleShadow())
        text.append("\n").append(DOUBT_MARK).append(" 陰影の可能性: マスキングが必要でしたが中止されました。"
                                                    "反対側の耳で聞こえた音かもしれません。");
    else if (record.maskingDbfs)
        text.append("\n").append(MASKED_MARK).append(" 反対側の耳に雑音を流して (マスキング) 測りました。");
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
    else if (record.flag == EFlag::MaskingDilemma)
        line += " (マスキングのジレンマ: しきい値は求められません)";
    else if (!record.IsReliable())
        line += " (反応が安定せず、しきい値を決められませんでした)";
    if (record.bMaskingNeeded)
        line += record.maskingDbfs ? " (マスキングあり)" : " (陰影の可能性)";
    return line;
}
