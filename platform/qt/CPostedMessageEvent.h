#pragma once
// A window message carried through Qt's event queue, so that any thread can hand
// one to a dialog and the dialog's own thread handles it.
#include <QEvent>

#include "Types.h"

class CPostedMessageEvent : public QEvent {
public:
    CPostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);

    static QEvent::Type EventType();

    UINT m_uMessage;
    WPARAM m_wParam;
    LPARAM m_lParam;
};
