#include "CSearchPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "GuidedWidgets.h"

CSearchPage::CSearchPage(QWidget* parent)
    : QWidget(parent),
      m_pCurrent(MakeHeading(QString())),
      m_pVolumeNote(new QLabel),
      m_pSkippedNote(new QLabel),
      m_pMaskingNote(new QLabel(QStringLiteral("反対側の耳に「ザー」という雑音が流れます。雑音は気にせず、"
                                               "「ピー」という音が聞こえたときだけ押してください。"))),
      m_pRemaining(new QLabel),
      m_pProgress(new QProgressBar),
      m_pHeard(MakeGuidedButton(QStringLiteral("聞こえた"))),
      m_pRoomNote(new QLabel),
      m_pPauseBox(new QWidget),
      m_pPauseReason(new QLabel),
      m_pResume(MakeGuidedButton(QStringLiteral("再開"))),
      m_pStop(MakeGuidedButton(QStringLiteral("中止")))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pCurrent);
    layout->addWidget(m_pVolumeNote);
    m_pSkippedNote->setWordWrap(true);
    layout->addWidget(m_pSkippedNote);
    m_pMaskingNote->setWordWrap(true);
    layout->addWidget(m_pMaskingNote);
    m_pRoomNote->setWordWrap(true);
    layout->addWidget(m_pRoomNote);
    auto* hint = new QLabel(QStringLiteral("音が聞こえたら、どんなに小さくてもすぐにスペースキーか下のボタンを押してください。"
                                           "Esc キーで一時停止します。"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pRemaining);
    m_pHeard->setMinimumHeight(120);
    QFont font = m_pHeard->font();
    font.setPointSizeF(font.pointSizeF() * 2.0);
    m_pHeard->setFont(font);
    layout->addWidget(m_pHeard, 1);
    auto* pause = new QHBoxLayout(m_pPauseBox);
    pause->addWidget(m_pPauseReason, 1);
    pause->addWidget(m_pResume);
    pause->addWidget(m_pStop);
    layout->addWidget(m_pPauseBox);
    ShowPaused(false);
    ShowVolumeMismatch(QString());
    ShowSkipped(QString());
    ShowMaskingNote(false);
    ShowRoomNote(QString());
}

void CSearchPage::ShowMaskingNote(bool bShown)
{
    m_pMaskingNote->setVisible(bShown);
}

void CSearchPage::ShowPaused(bool bPaused, const QString& reason)
{
    m_pPauseReason->setText(reason);
    m_pPauseBox->setVisible(bPaused);
    m_pHeard->setEnabled(!bPaused);
}

void CSearchPage::ShowVolumeMismatch(const QString& text)
{
    m_pVolumeNote->setText(text);
    m_pVolumeNote->setVisible(!text.isEmpty());
}

void CSearchPage::ShowSkipped(const QString& text)
{
    m_pSkippedNote->setText(text);
    m_pSkippedNote->setVisible(!text.isEmpty());
}

void CSearchPage::ShowRoomNote(const QString& text)
{
    m_pRoomNote->setText(text);
    m_pRoomNote->setVisible(!text.isEmpty());
}
