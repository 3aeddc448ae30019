#include "CEarCheckPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GuidedWidgets.h"

CEarCheckPage::CEarCheckPage(QWidget* parent)
    : QWidget(parent),
      m_pStatus(new QLabel),
      m_pLeft(MakeGuidedButton(QStringLiteral("← 左"))),
      m_pRight(MakeGuidedButton(QStringLiteral("右 →")))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(QStringLiteral("左右の確認")));
    auto* body = new QLabel(QStringLiteral("片方の耳に音が鳴ります。聞こえた側を ← (左) または → (右) のキーか、"
                                           "下のボタンで答えてください。2 回続けて正しく答えると次に進みます。"));
    body->setWordWrap(true);
    layout->addWidget(body);
    m_pStatus->setWordWrap(true);
    layout->addWidget(m_pStatus);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pLeft);
    buttons->addWidget(m_pRight);
    layout->addLayout(buttons);
}
