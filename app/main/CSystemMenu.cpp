#include "CSystemMenu.h"

#include <QAction>
#include <utility>

namespace {
// The low four bits of a system command are the platform's own.
constexpr UINT kCommandMask = 0xFFF0;
}

CSystemMenu::CSystemMenu(QWidget* pWnd, CommandHandler onSysCommand)
    : QMenu(pWnd), m_onSysCommand(std::move(onSysCommand))
{
    pWnd->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pWnd, &QWidget::customContextMenuRequested, this,
            [this, pWnd](const QPoint& pos) { popup(pWnd->mapToGlobal(pos)); });
    connect(this, &QMenu::triggered, this,
            [this](QAction* action) { m_onSysCommand(action->data().toUInt(), 0); });
    AppendItem(SC_CLOSE, QStringLiteral("閉じる(&C)"));
}

void CSystemMenu::AppendSeparator()
{
    addSeparator();
}

void CSystemMenu::AppendItem(UINT nID, const QString& text)
{
    addAction(text)->setData(nID);
}

void CSystemMenu::DefWindowSysCommand(QWidget* pWnd, UINT nID)
{
    if ((nID & kCommandMask) == SC_CLOSE)
        pWnd->close();
}
