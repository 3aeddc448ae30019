#include "GuidedChoice.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>

#include "CGuidedDlg.h"
#include "CGuidedSetupPage.h"

QPoint ScreeningChoice()
{
    CGuidedDlg probe(nullptr, nullptr, [] {});
    probe.m_pPages->setCurrentWidget(probe.m_pSetup);
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.show();
    const QAbstractButton* choice = probe.m_pSetup->m_pSets->button(static_cast<int>(EFrequencySet::Screening));
    // On its label: the button is as wide as its box, but only the circle and the label take a click.
    return choice->mapTo(&probe, QPoint(choice->sizeHint().width() / 2, choice->height() / 2));
}
