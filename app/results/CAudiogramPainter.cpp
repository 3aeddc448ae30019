#include "CAudiogramPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "CResultSession.h"
#include "CResultTable.h"
#include "HearingLevels.h"

const QColor CAudiogramPainter::RIGHT_COLOR(220, 0, 0);
const QColor CAudiogramPainter::LEFT_COLOR(0, 0, 220);
const QColor CAudiogramPainter::BASELINE_COLOR(150, 150, 150);
const QColor CAudiogramPainter::GRID_COLOR(205, 205, 205);
const QColor CAudiogramPainter::REACH_COLOR(232, 244, 226);

namespace {

constexpr double kLowestHz = 125.0;
constexpr double kOctaves = 7.0;    // 125 Hz … 16 kHz
constexpr double kDbPerUnit = 20.0;
constexpr double kGridStepDb = 10.0;
constexpr double kArrowRoomDb = 10.0; // above and below the grid
const char* const kFrequencyLabels[] = {"125", "250", "500", "1k", "2k", "3k", "4k", "6k", "8k", "12k", "16k"};

// Only for a session where some ear needed masking.
QString MaskedLegend(const CResultSession& session)
{
    for (const ResultRecord& record : session.m_results) {
        if (record.bMaskingNeeded)
            return QStringLiteral("△ 右耳(マスキング)　□ 左耳(マスキング)　? しきい値ではない値　");
    }
    return QString();
}

QString BaselineLegend(const CResultSession* baseline)
{
    return baseline != nullptr ? QStringLiteral("灰色: 基準の測定　") : QString();
}

} // namespace

CAudiogramPainter::CAudiogramPainter(const QRectF& area, EScale scale, std::optional<double> gridTop)
    : m_scale(scale),
      m_dGridTop(gridTop.value_or(scale == EScale::HearingLevel ? -10.0 : 0.0)),
      m_dGridBottom(scale == EScale::HearingLevel ? 120.0 : 60.0),
      m_dTopDb(m_dGridTop - kArrowRoomDb),
      m_dBottomDb(m_dGridBottom + kArrowRoomDb),
      m_area(area)
{
    // Room for the level labels on the left, the frequency labels above and the
    // note below, in proportion to the chart so that it scales as a whole.
    constexpr double kLeftRoom = 0.6;
    constexpr double kTopRoom = 0.1;
    constexpr double kBottomRoom = 0.6;
    const double dUnitsWide = kOctaves + 1.0 + kLeftRoom;
    const double dUnitsHigh = (m_dBottomDb - m_dTopDb) / kDbPerUnit + kTopRoom + kBottomRoom;
    m_dUnit = std::min(area.width() / dUnitsWide, area.height() / dUnitsHigh);
    m_dFontSize = std::max(6.0, m_dUnit * 0.13);
    m_dSymbolRadius = std::max(4.0, m_dUnit * 0.09);
    const QSizeF plotSize(m_dUnit * (kOctaves + 1.0), m_dUnit * (m_dBottomDb - m_dTopDb) / kDbPerUnit);
    const double dLeft = area.left() + (area.width() - m_dUnit * dUnitsWide) / 2.0 + m_dUnit * kLeftRoom;
    const double dTop = area.top() + (area.height() - m_dUnit * dUnitsHigh) / 2.0 + m_dUnit * kTopRoom;
    m_plot = QRectF(QPointF(dLeft, dTop), plotSize);
}

QPointF CAudiogramPainter::PointOf(double dFrequency, double dLevelDb) const
{
    return {m_plot.left() + m_dUnit * (0.5 + std::log2(dFrequency / kLowestHz)),
            m_plot.top() + m_dUnit * (dLevelDb - m_dTopDb) / kDbPerUnit};
}

void CAudiogramPainter::Paint(QPainter& painter, const CResultSession& current, const CResultSession* baseline) const
{
    if (m_scale == EScale::Relative && current.m_info.profile) {
        CAudiogramPainter(m_area, EScale::HearingLevel).Paint(painter, current, baseline);
        return;
    }
    if (m_scale == EScale::HearingLevel && baseline != nullptr && !baseline->m_info.profile)
        baseline = nullptr;
    const double dGridTop = GridTopFor(current, baseline);
    if (dGridTop < m_dGridTop) {
        CAudiogramPainter(m_area, m_scale, dGridTop).Paint(painter, current, baseline);
        return;
    }
    painter.save();
    painter.fillRect(m_area, Qt::white);
    PaintReach(painter, current);
    QFont font = painter.font();
    font.setPixelSize(static_cast<int>(std::lround(m_dFontSize)));
    painter.setFont(font);
    PaintGrid(painter);
    PaintLabels(painter, current, baseline);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (baseline != nullptr) {
        PaintEar(painter, *baseline, EAR_RIGHT, BASELINE_COLOR);
        PaintEar(painter, *baseline, EAR_LEFT, BASELINE_COLOR);
    }
    PaintEar(painter, current, EAR_RIGHT, RIGHT_COLOR);
    PaintEar(painter, current, EAR_LEFT, LEFT_COLOR);
    painter.restore();
}

// In dB HL, a level whose offset the profile estimated.
bool CAudiogramPainter::IsEstimated(const CResultSession& session, int nFrequency) const
{
    return m_scale == EScale::HearingLevel && session.m_info.profile &&
           session.m_info.profile->estimatedHz.count(nFrequency) > 0;
}

std::optional<double> CAudiogramPainter::LevelOf(const CResultSession& session, const ResultRecord& record) const
{
    if (m_scale == EScale::Relative)
        return record.LevelDb();
    return session.m_info.profile ? RecordDbHl(record, *session.m_info.profile) : std::nullopt;
}

double CAudiogramPainter::GridTopFor(const CResultSession& current, const CResultSession* baseline) const
{
    double dTop = m_dGridTop;
    for (const CResultSession* session : {&current, baseline}) {
        if (session == nullptr)
            continue;
        for (const ResultRecord& record : session->m_results) {
            if (const std::optional<double> level = LevelOf(*session, record))
                dTop = std::min(dTop, std::floor(*level / kGridStepDb) * kGridStepDb);
        }
    }
    return dTop;
}

// Where this output at this volume cannot test is left white.
void CAudiogramPainter::PaintReach(QPainter& painter, const CResultSession& session) const
{
    if (m_scale == EScale::Relative || !session.m_info.profile)
        return;
    for (const int nFrequency : RESULT_FREQUENCIES) {
        const std::optional<LevelBand> band = ReachableBand(*session.m_info.profile, nFrequency);
        if (!band)
            continue;
        const double dLow = std::clamp(band->dLow, m_dGridTop, m_dGridBottom);
        const double dHigh = std::clamp(band->dHigh, m_dGridTop, m_dGridBottom);
        const double dHalfWidth = m_dUnit * 0.18;
        const QPointF top = PointOf(nFrequency, dLow);
        const QPointF bottom = PointOf(nFrequency, dHigh);
        painter.fillRect(QRectF(QPointF(top.x() - dHalfWidth, top.y()), QPointF(bottom.x() + dHalfWidth, bottom.y())),
                         REACH_COLOR);
    }
}

void CAudiogramPainter::PaintGrid(QPainter& painter) const
{
    // Sharp one-pixel lines: the grid is what a reader measures against.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(GRID_COLOR, 0));
    for (const int nFrequency : RESULT_FREQUENCIES) {
        const double x = PointOf(nFrequency, 0.0).x();
        painter.drawLine(QPointF(x, PointOf(kLowestHz, m_dGridTop).y()),
                         QPointF(x, PointOf(kLowestHz, m_dGridBottom).y()));
    }
    for (double dDb = m_dGridTop; dDb <= m_dGridBottom; dDb += kGridStepDb) {
        const double y = PointOf(kLowestHz, dDb).y();
        painter.drawLine(QPointF(PointOf(kLowestHz, 0.0).x(), y), QPointF(PointOf(16000.0, 0.0).x(), y));
    }
}

void CAudiogramPainter::PaintLabels(QPainter& painter, const CResultSession& current,
                                    const CResultSession* baseline) const
{
    painter.setPen(Qt::black);
    const double dTextHeight = m_dFontSize * 1.6;
    const double dLabelsBottom = PointOf(kLowestHz, m_dGridTop).y() - m_dUnit * 0.12;
    for (int nBand = 0; nBand < RESULT_FREQUENCY_COUNT; ++nBand) {
        const double x = PointOf(RESULT_FREQUENCIES[nBand], 0.0).x();
        painter.drawText(QRectF(x - m_dUnit / 2.0, dLabelsBottom - dTextHeight, m_dUnit, dTextHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::fromLatin1(kFrequencyLabels[nBand]));
    }
    painter.drawText(QRectF(PointOf(16000.0, 0.0).x() + m_dUnit * 0.2, dLabelsBottom - dTextHeight, m_dUnit,
                            dTextHeight),
                     Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Hz"));
    for (double dDb = m_dGridTop; dDb <= m_dGridBottom; dDb += kGridStepDb) {
        const double y = PointOf(kLowestHz, dDb).y();
        painter.drawText(QRectF(m_plot.left() - m_dUnit * 0.6, y - dTextHeight / 2.0, m_dUnit * 0.5, dTextHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(dDb));
    }
    painter.drawText(QRectF(m_plot.left() - m_dUnit * 0.6, dLabelsBottom - dTextHeight, m_dUnit * 0.5, dTextHeight),
                     Qt::AlignRight | Qt::AlignBottom,
                     m_scale == EScale::HearingLevel ? QStringLiteral("dB HL") : QStringLiteral("dB"));
    painter.drawText(QRectF(m_plot.left(), m_plot.bottom() + dTextHeight * 0.2, m_plot.width(), dTextHeight * 2.4),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     m_scale == EScale::HearingLevel
                         ? QStringLiteral("○ 右耳　× 左耳　") + MaskedLegend(current) + BaselineLegend(baseline) +
                               QStringLiteral("矢印: 範囲外　推: 校正値を推定　緑の帯: この音量で出せる範囲。聴力レベルは校正による推定値です。")
                         : QStringLiteral("○ 右耳　× 左耳　") + MaskedLegend(current) + BaselineLegend(baseline) +
                               QStringLiteral("矢印: 範囲外　0 dB = −60 dBFS。レベルはこの出力と音量に対する相対値で、"
                                              "校正された聴力レベルではありません。"));
}

void CAudiogramPainter::PaintEar(QPainter& painter, const CResultSession& session, int nEar,
                                 const QColor& color) const
{
    painter.setPen(QPen(color, std::max(1.5, m_dSymbolRadius * 0.3)));
    painter.setBrush(Qt::NoBrush);
    // Out-of-range results are no thresholds, so the line does not pass through them.
    QPainterPath line;
    for (const ResultRecord& record : session.m_results) {
        const std::optional<double> level = LevelOf(session, record);
        if (record.nEar != nEar || record.flag != EFlag::Ok || !record.CountsAsThreshold() || !level)
            continue;
        const QPointF point = PointOf(record.nFrequency, *level);
        if (line.elementCount() == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    painter.drawPath(line);
    for (const ResultRecord& record : session.m_results) {
        const std::optional<double> level = LevelOf(session, record);
        if (record.nEar != nEar || !level)
            continue;
        const QPointF centre = PointOf(record.nFrequency, *level);
        PaintSymbol(painter, record, centre);
        if (!record.CountsAsThreshold())
            PaintDoubtMark(painter, centre);
        else if (record.flag != EFlag::Ok)
            PaintArrow(painter, nEar, centre);
        if (IsEstimated(session, record.nFrequency))
            PaintMark(painter, centre + QPointF(-m_dSymbolRadius * 3.4, 0.0), CResultTable::ESTIMATED_MARK);
        if (record.BelowSlider())
            PaintMark(painter, centre, CResultTable::RAMP_MARK);
    }
}

// Beside the symbol, above it: the tone played stayed below the slider's level.
void CAudiogramPainter::PaintMark(QPainter& painter, QPointF centre, const QString& mark) const
{
    const double r = m_dSymbolRadius;
    painter.drawText(QRectF(centre.x() + r, centre.y() - r * 3.2, r * 2.4, r * 2.4), Qt::AlignCenter, mark);
}

void CAudiogramPainter::PaintDoubtMark(QPainter& painter, QPointF centre) const
{
    const double r = m_dSymbolRadius;
    painter.drawText(QRectF(centre.x() + r, centre.y() + r * 0.8, r * 2.4, r * 2.4), Qt::AlignCenter,
                     QStringLiteral("?"));
}

void CAudiogramPainter::PaintMaskedSymbol(QPainter& painter, int nEar, QPointF centre) const
{
    const double r = m_dSymbolRadius * 1.1;
    painter.save();
    painter.setBrush(Qt::white);
    if (nEar == EAR_RIGHT) {
        const QPointF triangle[] = {centre + QPointF(0.0, -r), centre + QPointF(r * 0.95, r * 0.7),
                                    centre + QPointF(-r * 0.95, r * 0.7)};
        painter.drawPolygon(triangle, 3);
    } else {
        painter.drawRect(QRectF(centre - QPointF(r * 0.85, r * 0.85), centre + QPointF(r * 0.85, r * 0.85)));
    }
    painter.restore();
}

void CAudiogramPainter::PaintSymbol(QPainter& painter, const ResultRecord& record, QPointF centre) const
{
    const double r = m_dSymbolRadius;
    const int nEar = record.nEar;
    if (record.maskingDbfs) {
        PaintMaskedSymbol(painter, nEar, centre);
        return;
    }
    if (nEar == EAR_RIGHT) {
        // Filled white, so that the line stops at the ring.
        painter.save();
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, r, r);
        painter.restore();
        return;
    }
    painter.drawLine(centre + QPointF(-r, -r), centre + QPointF(r, r));
    painter.drawLine(centre + QPointF(-r, r), centre + QPointF(r, -r));
}

// The audiogram's out-of-range arrow: down and outward from the symbol, the
// right ear's to the left and the left ear's to the right, for either end of
// the range, so that it stays inside the chart, clear of the frequency labels.
void CAudiogramPainter::PaintArrow(QPainter& painter, int nEar, QPointF centre) const
{
    const double r = m_dSymbolRadius;
    const QPointF direction((nEar == EAR_RIGHT ? -1.0 : 1.0) * 0.7071, 0.7071);
    const QPointF start = centre + direction * (r * 1.3);
    const QPointF tip = centre + direction * (r * 3.2);
    painter.drawLine(start, tip);
    const QPointF back = -direction * (r * 0.9);
    const QPointF side(-direction.y() * r * 0.5, direction.x() * r * 0.5);
    painter.drawLine(tip, tip + back + side);
    painter.drawLine(tip, tip + back - side);
}
