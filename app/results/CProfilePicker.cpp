#include "CProfilePicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

#include "ReportText.h"

CProfilePicker::CProfilePicker(QWidget* parent) : QWidget(parent), m_pCombo(new QComboBox)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("校正プロファイル:"));
    label->setBuddy(m_pCombo);
    layout->addWidget(label);
    layout->addWidget(m_pCombo);
    layout->addStretch();
    m_pCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Only the person's own choice: filling the list never tells anyone.
    connect(m_pCombo, &QComboBox::activated, this, [this](int nIndex) {
        if (nIndex >= 0 && nIndex < static_cast<int>(m_listed.size()) && m_onPicked)
            m_onPicked(m_listed[static_cast<std::size_t>(nIndex)]);
    });
    hide();
}

void CProfilePicker::Show(const ProfileChoice& choice, const std::optional<SessionProfile>& inUse)
{
    const QSignalBlocker blocker(m_pCombo);
    // Refilled only when the list changes, so that an open list stays open.
    const bool bSame = std::equal(m_listed.begin(), m_listed.end(), choice.matching.begin(), choice.matching.end(),
                                  [](const CalibrationProfile& a, const CalibrationProfile& b) {
                                      return KeyOf(a) == KeyOf(b);
                                  });
    m_listed = choice.matching;
    if (!bSame) {
        m_pCombo->clear();
        for (const CalibrationProfile& profile : m_listed)
            m_pCombo->addItem(QString::fromStdString(ProfileText(profile.ForSession())));
    }
    m_pCombo->setCurrentIndex(InUseIndex(choice, inUse));
    setVisible(m_listed.size() > 1);
}

int CProfilePicker::InUseIndex(const ProfileChoice& choice, const std::optional<SessionProfile>& inUse) const
{
    const ProfileKey session = inUse ? ProfileKey{inUse->name, inUse->createdAt} : ProfileKey{};
    const ProfileKey chosen = choice.profile ? KeyOf(*choice.profile) : ProfileKey{};
    for (const ProfileKey& key : {session, chosen}) {
        for (std::size_t i = 0; i < m_listed.size(); ++i) {
            if (IsNamedBy(m_listed[i], key))
                return static_cast<int>(i);
        }
    }
    return -1;
}
