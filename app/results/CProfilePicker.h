#pragma once
// The choice among several calibration profiles that match the sound output and
// its volume, in the results window: hidden while there is nothing to choose.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "ProfileChoice.h"
#include "SessionProfile.h"

class QComboBox;

class CProfilePicker : public QWidget {
public:
    explicit CProfilePicker(QWidget* parent = nullptr);

    // Lists the matching profiles, newest first, and shows the one in use: the
    // session's when it is one of them, else the one chosen for the output.
    void Show(const ProfileChoice& choice, const std::optional<SessionProfile>& inUse);

    QComboBox* m_pCombo;
    // Told when the person picks a profile; never when the list is filled.
    std::function<void(const CalibrationProfile&)> m_onPicked;

private:
    int InUseIndex(const ProfileChoice& choice, const std::optional<SessionProfile>& inUse) const;

    std::vector<CalibrationProfile> m_listed;
};
