#include "OutputRangeText.h"

#include <QStringList>
#include <cmath>

#include "RecordText.h"
#include "OutputRange.h"
#include "ResultRecord.h"

namespace {

QString Number(double dDb)
{
    return QString::number(std::round(dDb * 10.0) / 10.0 + 0.0, 'g', 4);
}

QString AdviceText(ERangeAdvice advice)
{
    switch (advice) {
    case ERangeAdvice::VolumeDown:
        return QStringLiteral("1000 Hz で 0 dB HL まで小さくできません。パソコンの音量を下げ、その音量で校正し直してください。");
    case ERangeAdvice::VolumeUp:
        return QStringLiteral("1000 Hz で 90 dB HL まで大きくできません。パソコンの音量を上げ、その音量で校正し直してください。");
    case ERangeAdvice::Enough:
        break;
    }
    return {};
}

} // namespace

QString OutputRangeText(const SessionProfile& profile)
{
    QStringList bands;
    for (const int nFrequency : RESULT_FREQUENCIES) {
        if (const std::optional<LevelBand> band = OutputBand(profile, nFrequency)) {
            const QString estimated = profile.estimatedHz.count(nFrequency) ? QString::fromUtf8(ESTIMATED_MARK) : QString();
            bands << QStringLiteral("%1%2 Hz %3〜%4").arg(estimated).arg(nFrequency).arg(Number(band->dLow),
                                                                                       Number(band->dHigh));
        }
    }
    if (bands.isEmpty())
        return {};
    QString text = QStringLiteral("この音量で出せる範囲 (dB HL): ") + bands.join(QStringLiteral("、"));
    const QString advice = AdviceText(RangeAdvice(profile));
    return advice.isEmpty() ? text : text + QLatin1Char('\n') + advice;
}
