#include "CAudiogramView.h"

#include <QPainter>

#include "CAudiogramPainter.h"

CAudiogramView::CAudiogramView(QWidget* parent) : QWidget(parent), m_pCurrent(nullptr), m_pBaseline(nullptr)
{
    setMinimumSize(400, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CAudiogramView::SetSessions(const CResultSession* current, const CResultSession* baseline)
{
    m_pCurrent = current;
    m_pBaseline = baseline;
    update();
}

void CAudiogramView::paintEvent(QPaintEvent*)
{
    if (m_pCurrent == nullptr)
        return;
    QPainter painter(this);
    CAudiogramPainter(QRectF(rect())).Paint(painter, *m_pCurrent, m_pBaseline);
}
