#include "CPostedMessageEvent.h"

CPostedMessageEvent::CPostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType()), m_uMessage(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type CPostedMessageEvent::EventType()
{
    // Registered once, on first use, from whichever thread gets here first.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
