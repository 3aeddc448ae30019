#include "CHearingSummary.h"

#include <QDateTime>

#include "CProfileFinder.h"
#include "CResultSession.h"
#include "CResultTable.h"
#include "HearingLevels.h"
#include "TimeText.h"

const QString CHearingSummary::DISCLAIMER =
    QStringLiteral("これは自己チェックで、医療機関の検査ではありません。聴力レベルは推定値です。");

namespace {

const QString kOutOfRangeMark = QStringLiteral("*");

QString MethodText(const std::string& method)
{
    return method == "spl" ? QStringLiteral("騒音計") : QStringLiteral("生物学的校正");
}

QString LevelText(const std::optional<HearingLevel>& level)
{
    if (!level)
        return QStringLiteral("—");
    return QString::number(level->dDbHl, 'f', 1) + (level->bOutOfRange ? kOutOfRangeMark : QString()) +
           QStringLiteral(" dB HL");
}

QString Word(std::string_view word)
{
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
}

// Two lines: the averages, then the grade and the screening.
QStringList EarLines(const CResultSession& session, int nEar)
{
    const auto levels = EarHearingLevels(session, *session.m_info.profile, nEar);
    const QString ear = nEar == EAR_RIGHT ? QStringLiteral("右耳:") : QStringLiteral("左耳:");
    QString averages = ear;
    for (const EAverage average : ALL_AVERAGES)
        averages += QStringLiteral("　%1 %2").arg(Word(AverageName(average)), LevelText(HearingAverage(levels, average)));
    const std::optional<EGrade> grade = EarGrade(levels);
    const std::optional<bool> finding = ScreeningFinding(levels);
    return {averages, ear + QStringLiteral("　程度: ") + (grade ? Word(GradeName(*grade)) : QStringLiteral("—")) +
                          QStringLiteral("　選別聴力検査: ") +
                          (finding ? Word(ScreeningName(*finding)) : QStringLiteral("—"))};
}

bool AnyOutOfRange(const CResultSession& session)
{
    for (const ResultRecord& record : session.m_results) {
        const bool bOutOfRange = record.flag == EFlag::AboveRange || record.flag == EFlag::BelowRange;
        if (bOutOfRange && session.m_info.profile->OffsetAt(record.nFrequency))
            return true;
    }
    return false;
}

} // namespace

QString CHearingSummary::ProfileText(const SessionProfile& profile)
{
    const std::optional<std::time_t> created = ParseIsoTime(profile.createdAt);
    const QString date = created ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*created))
                                       .toString(QStringLiteral("yyyy/MM/dd"))
                                 : QStringLiteral("—");
    return QStringLiteral("%1 (%2、%3)").arg(QString::fromStdString(profile.name), MethodText(profile.method), date);
}

QStringList CHearingSummary::Lines(const CResultSession& session)
{
    if (!session.m_info.profile)
        return {};
    QStringList lines = {QStringLiteral("校正: ") + ProfileText(*session.m_info.profile)};
    lines << EarLines(session, EAR_RIGHT) << EarLines(session, EAR_LEFT);
    lines << QStringLiteral("程度は 4分法B (WHO) による日本聴覚医学会の分類、選別聴力検査は "
                            "1000 Hz 30 dB・4000 Hz 40 dB。");
    if (AnyOutOfRange(session))
        lines << kOutOfRangeMark + QStringLiteral(" 測定範囲外の結果を範囲の端 ±5 dB として計算");
    for (const int nFrequency : session.m_info.profile->estimatedHz)
        lines << CResultTable::ESTIMATED_MARK +
                     QStringLiteral(" %1 Hz は校正されていないため、4000 Hz と 8000 Hz の値から推定しています").arg(nFrequency);
    lines << DISCLAIMER;
    return lines;
}

QString CHearingSummary::VolumeMismatch(const std::optional<FoundProfile>& found, const CResultSession& session)
{
    if (found && found->choice.dVolumeShiftDb && found->choice.nCalibratedVolume)
        return QString::fromStdString(VolumeShiftText(*found->choice.nCalibratedVolume, *found->choice.dVolumeShiftDb));
    if (!found || session.m_info.profile || !found->choice.nCalibratedVolume)
        return {};
    const std::string text = VolumeMismatchText(*found->choice.nCalibratedVolume, found->output.nVolumePercent);
    return QString::fromStdString(text);
}
