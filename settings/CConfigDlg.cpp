#include "CConfigDlg.h"

#include <cstdint>

#include "Resources.h"

CConfigDlg::CConfigDlg() : CDialog(*FindDialogTemplate(IDD_CONFIG)) {}

CConfigDlg::~CConfigDlg() = default;

void CConfigDlg::DoDataExchange()
{
    DDX_Control(IDC_SAMPLE_RATE, m_combo);
    DDX_Control(IDC_INTERVAL_EDIT, m_edit);
    DDX_Control(IDC_INTERVAL_SPIN, m_spin);
}

BOOL CConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_combo->addItem("44100hz");
    m_combo->addItem("48000hz");
    m_combo->setCurrentIndex(m_pSetup->nSampleRate == SAMPLE_RATE_44100 ? 0 : 1);
    m_spin->setRange(INTERVAL_MIN, INTERVAL_MAX);
    // Text that is no whole number within the range (empty, letters, 20, 2000)
    // gives way to the last valid position, on Enter and on OK alike.
    m_spin->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // The position travels as a 16-bit value; the spin box holds it in range.
    m_spin->setValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(m_pSetup->nInterval)));
    return TRUE;
}

void CConfigDlg::OnOK()
{
    OnBnClickedOk();
}

void CConfigDlg::OnBnClickedOk()
{
    m_pSetup->nSampleRate = m_combo->currentIndex() == 0 ? SAMPLE_RATE_44100 : SAMPLE_RATE_48000;
    // The position is taken from the edit box's text at this moment.
    m_spin->interpretText();
    m_pSetup->nInterval = m_spin->value();
    CDialog::OnOK();
}
