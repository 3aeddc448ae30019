#pragma once
// The choice of the frequency set and of the ear tested first.
#include <QWidget>

#include "GuidedPlan.h"

class QButtonGroup;
class QPushButton;

class CGuidedSetupPage : public QWidget {
public:
    explicit CGuidedSetupPage(QWidget* parent = nullptr);

    EFrequencySet FrequencySet() const;
    int FirstEar() const;
    void FocusChoices();

    QButtonGroup* m_pSets;
    QButtonGroup* m_pEars;
    QPushButton* m_pStart;
};
