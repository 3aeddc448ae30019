#include "CResultSummary.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "CResultSession.h"

const QColor CResultSummary::SHIFT_COLOR(200, 0, 0);

namespace {

QString AverageOf(const CResultSession& session, int nEar)
{
    const auto average = FourFrequencyAverage(session, nEar);
    return average ? QString::number(*average, 'f', 1) + QStringLiteral(" dB") : QStringLiteral("—");
}

QString EarName(int nEar)
{
    return nEar == EAR_RIGHT ? QStringLiteral("右耳") : QStringLiteral("左耳");
}

QString FindingText(const ShiftFinding& finding)
{
    const QString rule = finding.nFrequency == 0 ? QStringLiteral("2000–4000 Hz 平均")
                                                 : QStringLiteral("%1 Hz").arg(finding.nFrequency);
    return EarName(finding.nEar) + QStringLiteral(": ") + rule + QStringLiteral(" +") +
           QString::number(finding.dShift, 'f', 1) + QStringLiteral(" dB");
}

} // namespace

QString CResultSummary::DateTime(std::time_t time)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time)).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString CResultSummary::SessionDate(const CResultSession& session)
{
    QString text = QStringLiteral("開始: ") + DateTime(session.m_info.startTime);
    const auto first = std::min_element(session.m_results.begin(), session.m_results.end(),
                                        [](const ResultRecord& a, const ResultRecord& b) {
                                            return a.recordedAt < b.recordedAt;
                                        });
    if (first != session.m_results.end())
        text += QStringLiteral("　最初の結果: ") + DateTime(first->recordedAt);
    return text;
}

QString CResultSummary::SoundOutput(const SessionInfo& info)
{
    const QString name = QString::fromStdString(info.soundOutput);
    QString text = QStringLiteral("出力先: ") + (name.isEmpty() ? QStringLiteral("(最初の結果で記録)") : name);
    if (info.nVolumePercent >= 0)
        text += QStringLiteral("　音量: %1 %").arg(info.nVolumePercent) +
                (info.bMuted ? QStringLiteral(" (ミュート)") : QString());
    return text;
}

QString CResultSummary::RateAndInterval(const SessionInfo& info)
{
    return QStringLiteral("サンプリング周波数: %1 Hz　提示間隔: %2 ms").arg(info.nSampleRate).arg(info.nInterval);
}

QString CResultSummary::Averages(const CResultSession& session)
{
    return QStringLiteral("平均 (500・1000・2000・4000 Hz): 右 %1　左 %2")
        .arg(AverageOf(session, EAR_RIGHT), AverageOf(session, EAR_LEFT));
}

QString CResultSummary::Unreliable(const CResultSession& session)
{
    QStringList names;
    for (const ResultRecord& record : session.m_results) {
        if (!record.IsReliable())
            names << QStringLiteral("%1 %2 Hz").arg(record.nEar == EAR_RIGHT ? QStringLiteral("右") : QStringLiteral("左"))
                         .arg(record.nFrequency);
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("? 不確実: %1 (2 回測っても答えがそろわず、しきい値を決められませんでした。"
                          "平均・程度・選別聴力検査には含めません)")
        .arg(names.join(QStringLiteral("・")));
}

QString CResultSummary::Incomparable(const std::vector<EIncomparable>& reasons)
{
    QStringList names;
    for (const EIncomparable reason : reasons) {
        switch (reason) {
        case EIncomparable::SampleRate:
            names << QStringLiteral("サンプリング周波数");
            break;
        case EIncomparable::Output:
            names << QStringLiteral("出力先");
            break;
        case EIncomparable::Volume:
            names << QStringLiteral("音量");
            break;
        }
    }
    return names.join(QStringLiteral("・")) + QStringLiteral("が違います");
}

QString CResultSummary::Comparison(const CResultSession& current, const CResultSession& baseline)
{
    const QString text = QStringLiteral("基準: ") + DateTime(baseline.m_info.startTime);
    const std::vector<EIncomparable> reasons = IncomparableReasons(current.m_info, baseline.m_info);
    if (!reasons.empty())
        return text + QStringLiteral("　比較不可 (") + Incomparable(reasons) + QStringLiteral(")");
    if (FindShifts(current, baseline).empty())
        return text + QStringLiteral("　有意な変化なし");
    return text + QStringLiteral("　有意な変化あり");
}

QString CResultSummary::ShiftVerdict(const CResultSession& current, const CResultSession& baseline)
{
    if (!IsComparable(current.m_info, baseline.m_info))
        return {};
    QStringList findings;
    for (const ShiftFinding& finding : FindShifts(current, baseline))
        findings << FindingText(finding);
    return findings.join(QStringLiteral("、"));
}
