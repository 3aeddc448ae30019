#include "CGuidedSetupPage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GuidedWidgets.h"

namespace {

void AddChoice(QGroupBox* box, QButtonGroup* group, const QString& text, int nId)
{
    auto* button = new QRadioButton(text);
    group->addButton(button, nId);
    box->layout()->addWidget(button);
}

QGroupBox* MakeBox(const QString& title)
{
    auto* box = new QGroupBox(title);
    box->setLayout(new QVBoxLayout);
    return box;
}

} // namespace

CGuidedSetupPage::CGuidedSetupPage(QWidget* parent)
    : QWidget(parent),
      m_pSets(new QButtonGroup(this)),
      m_pEars(new QButtonGroup(this)),
      m_pStart(MakeGuidedButton(QStringLiteral("測定を始める")))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(QStringLiteral("測定の内容")));
    QGroupBox* sets = MakeBox(QStringLiteral("周波数"));
    AddChoice(sets, m_pSets, QStringLiteral("標準 (1000・2000・3000・4000・6000・8000・500・250 Hz)"),
              static_cast<int>(EFrequencySet::Standard));
    AddChoice(sets, m_pSets, QStringLiteral("騒音 (250・500・1000・2000・4000・6000・8000 Hz)"),
              static_cast<int>(EFrequencySet::Noise));
    AddChoice(sets, m_pSets, QStringLiteral("全帯域 (11 周波数)"), static_cast<int>(EFrequencySet::Full));
    AddChoice(sets, m_pSets, QStringLiteral("健診 (1000・4000 Hz)"), static_cast<int>(EFrequencySet::Screening));
    m_pSets->button(static_cast<int>(EFrequencySet::Standard))->setChecked(true);
    layout->addWidget(sets);
    QGroupBox* ears = MakeBox(QStringLiteral("耳の順"));
    AddChoice(ears, m_pEars, QStringLiteral("右耳から"), GUIDED_EAR_RIGHT);
    AddChoice(ears, m_pEars, QStringLiteral("左耳から"), GUIDED_EAR_LEFT);
    m_pEars->button(GUIDED_EAR_RIGHT)->setChecked(true);
    layout->addWidget(ears);
    layout->addStretch(1);
    layout->addWidget(m_pStart, 0, Qt::AlignRight);
}

EFrequencySet CGuidedSetupPage::FrequencySet() const
{
    return static_cast<EFrequencySet>(m_pSets->checkedId());
}

int CGuidedSetupPage::FirstEar() const
{
    return m_pEars->checkedId();
}

// Tab goes from the frequencies to the ears, the arrows choose within them.
void CGuidedSetupPage::FocusChoices()
{
    m_pSets->checkedButton()->setFocus();
}
