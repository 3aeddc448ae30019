#include "CResultSummary.h"

#include <QDateTime>

#include "CResultSession.h"
#include "ResultComparison.h"

namespace {

QString AverageOf(const CResultSession& session, int nEar)
{
    const auto average = FourFrequencyAverage(session, nEar);
    return average ? QString::number(*average, 'f', 1) + QStringLiteral(" dB") : QStringLiteral("—");
}

} // namespace

QString CResultSummary::DateTime(std::time_t time)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time)).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString CResultSummary::SoundOutput(const SessionInfo& info)
{
    const QString name = QString::fromStdString(info.soundOutput);
    return QStringLiteral("出力先: ") + (name.isEmpty() ? QStringLiteral("(最初の結果で記録)") : name);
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

QString CResultSummary::Comparison(const CResultSession& current, const CResultSession& baseline)
{
    QString text = QStringLiteral("基準: ") + DateTime(baseline.m_info.startTime);
    if (!IsComparable(current.m_info, baseline.m_info))
        text += QStringLiteral("　比較不可 (サンプリング周波数か出力先が違います)");
    const ShiftFlags shift = FindShift(current, baseline);
    if (!shift.Significant())
        return text + QStringLiteral("　有意な変化なし");
    text += QStringLiteral("　有意な変化あり:");
    if (shift.bAverage)
        text += QStringLiteral(" 2000・3000・4000 Hz の平均が 10 dB 以上悪化");
    if (shift.bSingle)
        text += QStringLiteral(" 15 dB 以上悪化した周波数あり");
    return text;
}
