#pragma once
// The window menu. The desktop's window manager owns the real one, so the
// window's context menu stands in for it: choosing an entry hands its command
// id to the window's system-command handler, as the real menu would.
#include <QMenu>
#include <functional>

#include "Types.h"

constexpr UINT SC_CLOSE = 0xF060;

class CSystemMenu : public QMenu {
public:
    using CommandHandler = std::function<void(UINT nID, LPARAM lParam)>;

    // Becomes pWnd's context menu and is destroyed with it. It starts with the
    // platform's own entry that the window manager cannot offer here: Close.
    CSystemMenu(QWidget* pWnd, CommandHandler onSysCommand);

    void AppendSeparator();
    // "&" in text marks the entry's access key.
    void AppendItem(UINT nID, const QString& text);

    // What the window does with a system command that its handler passes on:
    // Close closes it; moving, sizing and the rest belong to the window manager,
    // so any other id does nothing.
    static void DefWindowSysCommand(QWidget* pWnd, UINT nID);

private:
    CommandHandler m_onSysCommand;
};
