#include "CAudiogramPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "RecordText.h"
#include "ResultRecord.h"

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
constexpr double kHighestHz = 16000.0;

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
    constexpr double kBottomRoom = 0.8;
    const double dUnitsWide = kOctaves + 1.0 + kLeftRoom;
    const double dUnitsHigh = (m_dBottomDb - m_dTopDb) / kDbPerUnit + kTopRoom + kBottomRoom;
    m_dUnit = std::min(area.width() / dUnitsWide, area.height() / dUnitsHigh);
    // 10 px at the least: the window's chart is small, and its labels and note must still be read.
    m_dFontSize = std::max(10.0, m_dUnit * 0.13);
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

void CAudiogramPainter::Paint(QPainter& painter, const ReportChart& chart) const
{
    const EScale scale = chart.scale == EReportScale::HearingLevel ? EScale::HearingLevel : EScale::Relative;
    if (scale != m_scale || chart.dGridTop < m_dGridTop) {
        CAudiogramPainter(m_area, scale, chart.dGridTop).Paint(painter, chart);
        return;
    }
    painter.save();
    painter.fillRect(m_area, Qt::white);
    PaintReach(painter, chart);
    QFont font = painter.font();
    font.setPixelSize(static_cast<int>(std::lround(m_dFontSize)));
    painter.setFont(font);
    PaintGrid(painter, chart);
    PaintLabels(painter, chart);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintEar(painter, chart.baseline, EAR_RIGHT, BASELINE_COLOR);
    PaintEar(painter, chart.baseline, EAR_LEFT, BASELINE_COLOR);
    PaintEar(painter, chart.current, EAR_RIGHT, RIGHT_COLOR);
    PaintEar(painter, chart.current, EAR_LEFT, LEFT_COLOR);
    painter.restore();
}

// Where this output at this volume cannot test is left white.
void CAudiogramPainter::PaintReach(QPainter& painter, const ReportChart& chart) const
{
    for (const ChartBand& band : chart.reach) {
        const double dLow = std::clamp(band.dLow, m_dGridTop, m_dGridBottom);
        const double dHigh = std::clamp(band.dHigh, m_dGridTop, m_dGridBottom);
        const double dHalfWidth = m_dUnit * 0.18;
        const QPointF top = PointOf(band.nFrequency, dLow);
        const QPointF bottom = PointOf(band.nFrequency, dHigh);
        painter.fillRect(QRectF(QPointF(top.x() - dHalfWidth, top.y()), QPointF(bottom.x() + dHalfWidth, bottom.y())),
                         REACH_COLOR);
    }
}

void CAudiogramPainter::PaintGrid(QPainter& painter, const ReportChart& chart) const
{
    // Sharp one-pixel lines: the grid is what a reader measures against.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(GRID_COLOR, 0));
    for (const int nFrequency : chart.frequencies) {
        const double x = PointOf(nFrequency, 0.0).x();
        painter.drawLine(QPointF(x, PointOf(kLowestHz, m_dGridTop).y()),
                         QPointF(x, PointOf(kLowestHz, m_dGridBottom).y()));
    }
    for (double dDb = m_dGridTop; dDb <= m_dGridBottom; dDb += kGridStepDb) {
        const double y = PointOf(kLowestHz, dDb).y();
        painter.drawLine(QPointF(PointOf(kLowestHz, 0.0).x(), y), QPointF(PointOf(kHighestHz, 0.0).x(), y));
    }
}

void CAudiogramPainter::PaintLabels(QPainter& painter, const ReportChart& chart) const
{
    painter.setPen(Qt::black);
    const double dTextHeight = m_dFontSize * 1.6;
    const double dLabelsBottom = PointOf(kLowestHz, m_dGridTop).y() - m_dUnit * 0.12;
    for (std::size_t i = 0; i < chart.frequencies.size() && i < chart.labels.size(); ++i) {
        const double x = PointOf(chart.frequencies[i], 0.0).x();
        painter.drawText(QRectF(x - m_dUnit / 2.0, dLabelsBottom - dTextHeight, m_dUnit, dTextHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::fromStdString(chart.labels[i]));
    }
    painter.drawText(QRectF(PointOf(kHighestHz, 0.0).x() + m_dUnit * 0.2, dLabelsBottom - dTextHeight, m_dUnit,
                            dTextHeight),
                     Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Hz"));
    for (double dDb = m_dGridTop; dDb <= m_dGridBottom; dDb += kGridStepDb) {
        const double y = PointOf(kLowestHz, dDb).y();
        painter.drawText(QRectF(m_plot.left() - m_dUnit * 0.6, y - dTextHeight / 2.0, m_dUnit * 0.5, dTextHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(dDb));
    }
    // The scale's name may be wider than the level labels: it takes the whole left margin.
    painter.drawText(QRectF(m_area.left(), dLabelsBottom - dTextHeight, m_plot.left() - m_dUnit * 0.1 - m_area.left(),
                            dTextHeight),
                     Qt::AlignRight | Qt::AlignBottom,
                     m_scale == EScale::HearingLevel ? QStringLiteral("dB HL") : QStringLiteral("dB"));
    painter.drawText(QRectF(m_plot.left(), m_plot.bottom() + dTextHeight * 0.2, m_plot.width(), dTextHeight * 3.4),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(chart.note));
}

void CAudiogramPainter::PaintEar(QPainter& painter, const std::vector<ChartPoint>& points, int nEar,
                                 const QColor& color) const
{
    painter.setPen(QPen(color, std::max(1.5, m_dSymbolRadius * 0.3)));
    painter.setBrush(Qt::NoBrush);
    // Out-of-range results are no thresholds, so the line does not pass through them.
    QPainterPath line;
    for (const ChartPoint& p : points) {
        if (p.nEar != nEar || !p.IsThreshold())
            continue;
        const QPointF point = PointOf(p.nFrequency, p.dLevel);
        if (line.elementCount() == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    painter.drawPath(line);
    for (const ChartPoint& p : points) {
        if (p.nEar != nEar)
            continue;
        const QPointF centre = PointOf(p.nFrequency, p.dLevel);
        PaintSymbol(painter, p, centre);
        if (p.IsDoubtful())
            PaintDoubtMark(painter, centre);
        else if (!p.IsThreshold())
            PaintArrow(painter, nEar, centre);
        if (p.Has(EReportMark::PlayedBelowSet))
            PaintRampMark(painter, centre);
        if (p.Has(EReportMark::Estimated))
            PaintEstimatedMark(painter, centre);
    }
}

// Beside the symbol, above it, bold and as large as the symbol: the tone played
// stayed below the level set for it.
void CAudiogramPainter::PaintRampMark(QPainter& painter, QPointF centre) const
{
    const double r = m_dSymbolRadius;
    painter.save();
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(std::lround(std::max(12.0, r * 3.0))));
    painter.setFont(font);
    painter.drawText(QRectF(centre.x() + r * 0.8, centre.y() - r * 4.0, r * 3.2, r * 3.2), Qt::AlignCenter,
                     QString::fromLatin1(PLAYED_BELOW_SET_MARK));
    painter.restore();
}

// Left of the symbol, below it: its dB HL comes from an estimated offset.
void CAudiogramPainter::PaintEstimatedMark(QPainter& painter, QPointF centre) const
{
    const double r = m_dSymbolRadius;
    painter.drawText(QRectF(centre.x() - r * 3.4, centre.y() + r * 0.8, r * 2.4, r * 2.4), Qt::AlignCenter,
                     QString::fromUtf8(ESTIMATED_MARK));
}

void CAudiogramPainter::PaintDoubtMark(QPainter& painter, QPointF centre) const
{
    const double r = m_dSymbolRadius;
    painter.drawText(QRectF(centre.x() + r, centre.y() + r * 0.8, r * 2.4, r * 2.4), Qt::AlignCenter,
                     QString::fromLatin1(DOUBT_MARK));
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

void CAudiogramPainter::PaintSymbol(QPainter& painter, const ChartPoint& point, QPointF centre) const
{
    const double r = m_dSymbolRadius;
    const int nEar = point.nEar;
    if (point.bMasked) {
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
