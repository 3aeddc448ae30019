#include "GuidedResults.h"

#include <cmath>

namespace {

EFlag FlagOf(EThresholdFlag flag)
{
    switch (flag) {
    case EThresholdFlag::AboveRange:
        return EFlag::AboveRange;
    case EThresholdFlag::BelowRange:
        return EFlag::BelowRange;
    case EThresholdFlag::Unreliable:
        return EFlag::Unreliable;
    case EThresholdFlag::MaskingDilemma:
        return EFlag::MaskingDilemma;
    case EThresholdFlag::Ok:
        break;
    }
    return EFlag::Ok;
}

} // namespace

double RecordedLevelDbfs(const GuidedThreshold& threshold)
{
    // What the engine played at the threshold; the level asked for when it did not say.
    return std::round(threshold.dPlayedDbfs.value_or(threshold.dLevelDbfs) * 10.0) / 10.0 + 0.0;
}

std::vector<ResultRecord> GuidedRecords(const std::vector<GuidedThreshold>& thresholds,
                                        const std::vector<std::time_t>& foundAt)
{
    std::vector<ResultRecord> records;
    for (std::size_t i = 0; i < thresholds.size() && i < foundAt.size(); ++i) {
        const GuidedThreshold& t = thresholds[i];
        ResultRecord record{t.nEar, t.nFrequency, RecordedLevelDbfs(t), EMethod::Guided, FlagOf(t.flag), foundAt[i]};
        record.bMaskingNeeded = t.bMaskingNeeded;
        record.maskingDbfs = t.dMaskingDbfs;
        records.push_back(record);
    }
    return records;
}

GuidedFigures GuidedFiguresOf(const CGuidedProcedure& procedure)
{
    const GuidedReliability reliability = procedure.Reliability();
    GuidedFigures figures;
    figures.nFalseAlarms = reliability.nFalseAlarms;
    figures.nCatchTrials = reliability.nCatchTrials;
    figures.nGapPresses = reliability.nGapPresses;
    figures.dMedianResponseMs = reliability.dMedianResponseMs;
    if (reliability.dRetestDifferenceDb)
        figures.retest = std::pair{reliability.nRetestEar, *reliability.dRetestDifferenceDb};
    figures.bFalseAlarmFlag = reliability.bFalseAlarmFlag;
    figures.bRetestFlag = reliability.bRetestFlag;
    figures.bRetestAsk = reliability.bRetestAsk;
    for (const GuidedThreshold& t : procedure.Thresholds())
        figures.counts[{t.nEar, t.nFrequency}] = {t.nAscents, t.nResponses};
    return figures;
}

QString GuidedEarText(int nEar)
{
    return nEar == GUIDED_EAR_LEFT ? QStringLiteral("左耳") : QStringLiteral("右耳");
}

QStringList GuidedFigureLines(const GuidedFigures& figures)
{
    QStringList lines;
    lines << QStringLiteral("誤反応: %1 回 (無音の試行 %2 回)").arg(figures.nFalseAlarms).arg(figures.nCatchTrials);
    lines << QStringLiteral("音の合間の押し: %1 回").arg(figures.nGapPresses);
    if (figures.retest) {
        lines << QStringLiteral("1000 Hz の再測定 (%1): %2 dB")
                     .arg(GuidedEarText(figures.retest->first))
                     .arg(QString::asprintf("%+.1f", figures.retest->second + 0.0));
    } else {
        lines << QStringLiteral("1000 Hz の再測定: なし");
    }
    if (figures.dMedianResponseMs)
        lines << QStringLiteral("反応時間 (中央値): %1 ms").arg(std::lround(*figures.dMedianResponseMs));
    return lines;
}

QString GuidedVerdictText(const GuidedFigures& figures)
{
    if (figures.IsReliable())
        return QStringLiteral("信頼性: 良好");
    QStringList reasons;
    if (figures.bFalseAlarmFlag)
        reasons << QStringLiteral("音がないときに押した回数が多い");
    if (figures.bRetestFlag)
        reasons << QStringLiteral("1000 Hz の再測定の差が 5 dB を超えた");
    QString text = QStringLiteral("信頼性: 要注意 (%1)").arg(reasons.join(QStringLiteral("、")));
    if (figures.bRetestAsk && figures.retest)
        text += QStringLiteral("\n%1をもう一度測定してください。").arg(GuidedEarText(figures.retest->first));
    return text;
}
