#pragma once
// The settings dialog: edits the sample rate and the presentation interval of
// the caller's record in place, and only when the user confirms with OK.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "CDialog.h"
#include "SetupData.h"

class CConfigDlg : public CDialog {
public:
    CConfigDlg();
    ~CConfigDlg() override;

    void OnBnClickedOk();

    QComboBox* m_combo = nullptr;
    QLineEdit* m_edit = nullptr;
    QSpinBox* m_spin = nullptr;
    QLabel* m_pIntervalNote = nullptr; // says which tones this interval is too short for
    SetupData* m_pSetup = nullptr; // the caller's record, set before DoModal

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    // The OK button, and Enter anywhere in the dialog, arrive here.
    void OnOK() override;

private:
    void ShowIntervalNote(int nInterval);
};
