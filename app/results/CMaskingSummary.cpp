#include "CMaskingSummary.h"

#include <functional>

#include "CResultSession.h"
#include "MaskingLevel.h"
#include "OneSidedFindings.h"

namespace {

const QString kNotDiagnosis = QStringLiteral("（自己チェックの目安であり、診断ではありません）");

QString EarText(int nEar)
{
    return nEar == EAR_LEFT ? QStringLiteral("左耳") : QStringLiteral("右耳");
}

QString MaskingText(const CResultSession& session, const ResultRecord& record)
{
    const SessionProfile* profile = session.m_info.profile ? &*session.m_info.profile : nullptr;
    const std::optional<double> em = MaskingDbEm(profile, record.nFrequency, *record.maskingDbfs);
    if (em)
        return QStringLiteral("%1 Hz %2 dB EM").arg(record.nFrequency).arg(QString::number(*em, 'f', 1));
    return QStringLiteral("%1 Hz %2 dB (相対)")
        .arg(record.nFrequency)
        .arg(QString::number(*record.maskingDbfs - LEVEL_DBFS_MIN, 'f', 1));
}

// "title: 右耳 1000 Hz, 2000 Hz　左耳 …" over the records that pass, or nothing.
QString EarList(const CResultSession& session, const QString& title,
                const std::function<bool(const ResultRecord&)>& passes,
                const std::function<QString(const ResultRecord&)>& text, const QString& note)
{
    QStringList ears;
    for (const int nEar : {EAR_RIGHT, EAR_LEFT}) {
        QStringList items;
        for (const ResultRecord& record : session.m_results) {
            if (record.nEar == nEar && passes(record))
                items << text(record);
        }
        if (!items.isEmpty())
            ears << EarText(nEar) + QStringLiteral(" ") + items.join(QStringLiteral("、"));
    }
    return ears.isEmpty() ? QString() : title + ears.join(QStringLiteral("　")) + note;
}

} // namespace

QStringList CMaskingSummary::Lines(const CResultSession& session)
{
    const auto frequency = [](const ResultRecord& r) { return QStringLiteral("%1 Hz").arg(r.nFrequency); };
    const QStringList lines{
        EarList(
            session, QStringLiteral("マスキング（反対側の耳に雑音）: "),
            [](const ResultRecord& r) { return r.maskingDbfs && r.flag != EFlag::MaskingDilemma; },
            [&](const ResultRecord& r) { return MaskingText(session, r); }, QString()),
        EarList(session, QStringLiteral("陰影の可能性: "), [](const ResultRecord& r) { return r.PossibleShadow(); },
                frequency,
                QStringLiteral("（マスキングの測定が中止されたため、反対側の耳で聞こえた音かもしれません。"
                               "平均と程度には含めません）")),
        EarList(session, QStringLiteral("マスキングのジレンマ: "),
                [](const ResultRecord& r) { return r.flag == EFlag::MaskingDilemma; }, frequency,
                QStringLiteral("（雑音を強めても値が定まらず、しきい値は求められませんでした）")),
    };
    QStringList shown;
    for (const QString& line : lines) {
        if (!line.isEmpty())
            shown << line;
    }
    return shown;
}

QStringList CMaskingSummary::Advice(const CResultSession& current, const CResultSession* baseline)
{
    QStringList advice;
    if (const std::optional<int> nEar = baseline ? SuddenLossEar(current, *baseline) : std::nullopt)
        advice << QStringLiteral("突発性難聴の可能性: %1の聞こえが、30 日以内の測定より急に下がっています。"
                                 "片耳の急な難聴は早い治療が大切です。数日以内に耳鼻咽喉科を受診してください。")
                          .arg(EarText(*nEar)) +
                      kNotDiagnosis;
    if (const std::optional<int> nEar = AsymmetricWorseEar(current))
        advice << QStringLiteral("左右差: %1が反対側より聞こえにくくなっています。耳鼻咽喉科で相談してください。")
                          .arg(EarText(*nEar)) +
                      kNotDiagnosis;
    return advice;
}
