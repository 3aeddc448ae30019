#include "CAudiogramView.h"

#include <QPainter>
#include <utility>

#include "CAudiogramPainter.h"

CAudiogramView::CAudiogramView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(400, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CAudiogramView::SetChart(ReportChart chart)
{
    m_chart = std::move(chart);
    update();
}

void CAudiogramView::paintEvent(QPaintEvent*)
{
    if (!m_chart)
        return;
    QPainter painter(this);
    CAudiogramPainter(QRectF(rect())).Paint(painter, *m_chart);
}
