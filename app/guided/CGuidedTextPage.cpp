#include "CGuidedTextPage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GuidedWidgets.h"

CGuidedTextPage::CGuidedTextPage(const QString& heading, const QString& text, const QString& button, QWidget* parent)
    : QWidget(parent), m_pNote(new QLabel), m_pNext(MakeGuidedButton(button))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(heading));
    auto* body = new QLabel(text);
    body->setWordWrap(true);
    layout->addWidget(body);
    m_pNote->setWordWrap(true);
    layout->addWidget(m_pNote);
    layout->addStretch(1);
    layout->addWidget(m_pNext, 0, Qt::AlignRight);
}
