#include "CResultTable.h"

#include <algorithm>

#include "CResultSession.h"
#include "HearingLevels.h"
#include "NoiseJudgement.h"
#include "ResultComparison.h"
#include "RoomTexts.h"

namespace {

const char* const kHeaderLabels[] = {"125", "250", "500", "1k", "2k", "3k", "4k", "6k", "8k", "12k", "16k"};

QString Signed(double dValue)
{
    return (dValue > 0.0 ? QStringLiteral("+") : QString()) + QString::number(dValue + 0.0, 'f', 1);
}

bool IsNear(const std::vector<std::pair<int, int>>& near, int nEar, int nFrequency)
{
    return std::find(near.begin(), near.end(), std::pair{nEar, nFrequency}) != near.end();
}

QStringList TipRow(const CResultSession& session, int nEar)
{
    const std::vector<std::pair<int, int>> near = NearNoiseThresholds(session);
    QStringList row{QString()};
    for (const int nFrequency : RESULT_FREQUENCIES) {
        const ResultRecord* record = session.Find(nEar, nFrequency);
        QString tip = record != nullptr ? CResultTable::HowTaken(*record) : QString();
        if (IsNear(near, nEar, nFrequency))
            tip += QStringLiteral("\n%1 周囲の騒音に近い状態で測りました。").arg(NEAR_NOISE_MARK);
        row << tip;
    }
    return row << QString();
}

QString MethodText(EMethod method)
{
    switch (method) {
    case EMethod::AutoUp:
        return QStringLiteral("自動↑");
    case EMethod::AutoDown:
        return QStringLiteral("自動↓");
    case EMethod::Guided:
        return QStringLiteral("ガイド付き");
    default:
        return QStringLiteral("手動");
    }
}

QStringList LevelRow(const CResultSession& session, int nEar)
{
    const std::vector<std::pair<int, int>> near = NearNoiseThresholds(session);
    QStringList row{nEar == EAR_RIGHT ? QStringLiteral("右") : QStringLiteral("左")};
    for (const int nFrequency : RESULT_FREQUENCIES) {
        const ResultRecord* record = session.Find(nEar, nFrequency);
        const QString mark = IsNear(near, nEar, nFrequency) ? NEAR_NOISE_MARK : QString();
        row << (record != nullptr ? CResultTable::LevelText(*record) + mark : QString());
    }
    const auto average = FourFrequencyAverage(session, nEar);
    row << (average ? QString::number(*average, 'f', 1) : QString());
    return row;
}

QStringList DifferenceRow(const CResultSession& current, const CResultSession& baseline, int nEar)
{
    QStringList row{nEar == EAR_RIGHT ? QStringLiteral("右 差") : QStringLiteral("左 差")};
    const std::vector<LevelDifference> differences = Differences(current, baseline);
    for (const int nFrequency : RESULT_FREQUENCIES) {
        QString cell;
        for (const LevelDifference& difference : differences) {
            if (difference.nEar == nEar && difference.nFrequency == nFrequency)
                cell = Signed(difference.dDifference);
        }
        row << cell;
    }
    const auto now = FourFrequencyAverage(current, nEar);
    const auto before = FourFrequencyAverage(baseline, nEar);
    row << (now && before ? Signed(*now - *before) : QString());
    return row;
}

// dB HL under the session's profile, marked like the relative levels; the average is 4分法B.
QStringList HearingLevelRow(const CResultSession& session, int nEar)
{
    QStringList row{nEar == EAR_RIGHT ? QStringLiteral("右 HL") : QStringLiteral("左 HL")};
    const auto levels = EarHearingLevels(session, *session.m_info.profile, nEar);
    for (const int nFrequency : RESULT_FREQUENCIES) {
        const ResultRecord* record = session.Find(nEar, nFrequency);
        const std::optional<double> dbHl = record != nullptr ? RecordDbHl(*record, *session.m_info.profile) : std::nullopt;
        const QString estimated =
            session.m_info.profile->estimatedHz.count(nFrequency) ? CResultTable::ESTIMATED_MARK : QString();
        row << (dbHl ? estimated + CResultTable::MarkedLevel(*record, *dbHl) : QString());
    }
    const auto average = HearingAverage(levels, EAverage::FourB);
    row << (average ? QString::number(average->dDbHl, 'f', 1) : QString());
    return row;
}

} // namespace

CResultTable::CResultTable(const CResultSession& current, const CResultSession* baseline)
    : m_bComparable(baseline == nullptr || IsComparable(current.m_info, baseline->m_info))
{
    QStringList header{QStringLiteral("dB")};
    for (const char* label : kHeaderLabels)
        header << QString::fromLatin1(label);
    header << QStringLiteral("平均");
    m_rows.push_back(header);
    m_tips.emplace_back();
    for (int nRow = 1; nRow <= 2; ++nRow) {
        m_rows.push_back(LevelRow(current, EarOfRow(nRow)));
        m_tips.push_back(TipRow(current, EarOfRow(nRow)));
    }
    if (baseline != nullptr) {
        for (int nRow = 1; nRow <= 2; ++nRow) {
            m_rows.push_back(DifferenceRow(current, *baseline, EarOfRow(nRow)));
            m_tips.emplace_back();
        }
    }
    // Last, so that the rows of results keep their places.
    if (current.m_info.profile) {
        for (int nRow = 1; nRow <= 2; ++nRow) {
            m_rows.push_back(HearingLevelRow(current, EarOfRow(nRow)));
            m_tips.emplace_back();
        }
    }
}

const QString CResultTable::RAMP_MARK = QStringLiteral("*");
const QString CResultTable::MASKED_MARK = QStringLiteral("M");
const QString CResultTable::DOUBT_MARK = QStringLiteral("?");
const QString CResultTable::ESTIMATED_MARK = QStringLiteral("推");

int CResultTable::EarOfRow(int nRow)
{
    return nRow == 1 ? EAR_RIGHT : EAR_LEFT;
}

QString CResultTable::LevelText(const ResultRecord& record)
{
    return MarkedLevel(record, record.LevelDb());
}

QString CResultTable::MarkedLevel(const ResultRecord& record, double dLevel)
{
    const QString level = QString::number(dLevel, 'f', 1);
    if (!record.CountsAsThreshold())
        return level + DOUBT_MARK;
    if (record.flag == EFlag::AboveRange)
        return QStringLiteral(">") + level;
    if (record.flag == EFlag::BelowRange)
        return QStringLiteral("<") + level;
    if (record.maskingDbfs)
        return level + MASKED_MARK;
    return record.BelowSlider() ? level + RAMP_MARK : level;
}

QString CResultTable::HowTaken(const ResultRecord& record)
{
    QString text = QStringLiteral("測定: ") + MethodText(record.method);
    if (record.flag == EFlag::MaskingDilemma)
        text += QStringLiteral("\n%1 マスキングのジレンマ: 雑音を強めても値が定まらず、しきい値ではありません。")
                    .arg(DOUBT_MARK);
    else if (record.PossibleShadow())
        text += QStringLiteral("\n%1 陰影の可能性: マスキングが必要でしたが中止されました。"
                               "反対側の耳で聞こえた音かもしれません。")
                    .arg(DOUBT_MARK);
    else if (record.maskingDbfs)
        text += QStringLiteral("\n%1 反対側の耳に雑音を流して (マスキング) 測りました。").arg(MASKED_MARK);
    if (record.BelowSlider()) {
        const double dSliderDb = *record.sliderDbfs - LEVEL_DBFS_MIN;
        text += QStringLiteral("\n%1 鳴った音は %2 dB で、スライダーの %3 dB に届いていません"
                               "（音の立ち上がりが間隔より長いか、停止の直前にスライダーを動かしました）。")
                    .arg(RAMP_MARK, QString::number(record.LevelDb(), 'f', 1), QString::number(dSliderDb, 'f', 1));
    }
    if (record.flag == EFlag::Unreliable)
        text += QStringLiteral("\n%1 2 回の測定とも、同じ音量に半分以上の上昇で答えがそろわず、しきい値を決められませんでした"
                               "（平均・程度・選別聴力検査には含めません）。")
                    .arg(DOUBT_MARK);
    return text;
}
