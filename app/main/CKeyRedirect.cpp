#include "CKeyRedirect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <memory>

CKeyRedirect::CKeyRedirect(QWidget* from, std::function<bool()> active, std::function<QWidget*()> to)
    : m_pFrom(from), m_active(std::move(active)), m_to(std::move(to))
{
    // On the application: a key reaches the focused child first, never the window itself.
    qApp->installEventFilter(this);
}

CKeyRedirect::~CKeyRedirect()
{
    qApp->removeEventFilter(this);
}

bool CKeyRedirect::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type type = pEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* pWidget = qobject_cast<QWidget*>(pWatched);
    if (pWidget == nullptr || pWidget->window() != m_pFrom || !m_active())
        return false;
    if (type == QEvent::KeyPress) {
        QWidget* pTo = m_to();
        pTo->raise();
        pTo->activateWindow();
        const std::unique_ptr<QEvent> copy(pEvent->clone());
        QCoreApplication::sendEvent(pTo, copy.get());
    }
    return true;
}
