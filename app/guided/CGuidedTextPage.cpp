/*
 * Stacks a heading, wrapped text and an empty note above a row of buttons, which a stretch pushes
 * to the right.
 */
#include "CGuidedTextPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GuidedWidgets.h"

CGuidedTextPage::CGuidedTextPage(const QString& heading, const QString& text, const QString& button, QWidget* parent)
    : QWidget(parent), m_pNote(new QLabel), m_pNext(MakeGuidedButton(button)), m_pButtons(new QHBoxLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(heading));
    auto* body = new QLabel(text);
    body->setWordWrap(true);
    layout->addWidget(body);
    m_pNote->setWordWrap(true);
    layout->addWidget(m_pNote);
    layout->addStretch(1);
    m_pButtons->addStretch(1);
    m_pButtons->addWidget(m_pNext);
    layout->addLayout(m_pButtons);
}

QPushButton* CGuidedTextPage::AddButton(const QString& text)
{
    QPushButton* button = MakeGuidedButton(text);
    // The row ends with m_pNext, so count() - 1 is its index: with the stretch and m_pNext
    // present, the new button goes in at 1, just before it.
    m_pButtons->insertWidget(m_pButtons->count() - 1, button);
    return button;
}
