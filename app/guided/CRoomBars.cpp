#include "CRoomBars.h"

#include <QPainter>
#include <algorithm>

namespace {

const QColor BAR_COLOR(70, 130, 180);
const QColor OVER_COLOR(200, 60, 50);

} // namespace

CRoomBars::CRoomBars(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(140);
}

void CRoomBars::Show(std::vector<Bar> bars, double dBottom, double dTop, const QString& unit)
{
    m_bars = std::move(bars);
    m_dBottom = dBottom;
    m_dTop = dTop;
    m_unit = unit;
    update();
}

void CRoomBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int nText = fontMetrics().height();
    const QRectF area(0, nText, width(), height() - 2.5 * nText);
    painter.drawText(QRectF(0, 0, width(), nText), Qt::AlignLeft, m_unit);
    if (m_bars.empty())
        return;
    const double dSlot = area.width() / static_cast<double>(m_bars.size());
    const auto Y = [&](double dValue) {
        const double dShare = std::clamp((dValue - m_dBottom) / (m_dTop - m_dBottom), 0.0, 1.0);
        return area.bottom() - dShare * area.height();
    };
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        const Bar& bar = m_bars[i];
        const double x = area.left() + dSlot * static_cast<double>(i);
        const bool bOver = bar.dLimit && bar.dValue > *bar.dLimit;
        const QRectF column(x + dSlot * 0.2, Y(bar.dValue), dSlot * 0.6, area.bottom() - Y(bar.dValue));
        painter.fillRect(column, bOver ? OVER_COLOR : BAR_COLOR);
        painter.drawText(QRectF(x, column.top() - nText * 1.2, dSlot, nText), Qt::AlignCenter,
                         QString::number(bar.dValue, 'f', 0));
        if (bar.dLimit) {
            painter.setPen(QPen(OVER_COLOR, 2));
            painter.drawLine(QPointF(x + dSlot * 0.1, Y(*bar.dLimit)), QPointF(x + dSlot * 0.9, Y(*bar.dLimit)));
            painter.setPen(palette().color(QPalette::WindowText));
        }
        painter.drawText(QRectF(x, area.bottom(), dSlot, nText * 1.4), Qt::AlignCenter, bar.label);
    }
}
