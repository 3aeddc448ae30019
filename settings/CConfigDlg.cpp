#include "CConfigDlg.h"

#include <cstdint>

#include "COscillator.h"
#include "Resources.h"

CConfigDlg::CConfigDlg() : CDialog(*FindDialogTemplate(IDD_CONFIG)) {}

CConfigDlg::~CConfigDlg() = default;

void CConfigDlg::DoDataExchange()
{
    DDX_Control(IDC_SAMPLE_RATE, m_combo);
    DDX_Control(IDC_INTERVAL_EDIT, m_edit);
    DDX_Control(IDC_INTERVAL_SPIN, m_spin);
    DDX_Control(IDC_INTERVAL_NOTE, m_pIntervalNote);
}

BOOL CConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_combo->addItem("44100 Hz");
    m_combo->addItem("48000 Hz");
    m_combo->setCurrentIndex(m_pSetup->nSampleRate == SAMPLE_RATE_44100 ? 0 : 1);
    m_spin->setRange(INTERVAL_MIN, INTERVAL_MAX);
    // Text that is no whole number within the range (empty, letters, 20, 2000)
    // gives way to the last valid position, on Enter and on OK alike.
    m_spin->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // The position travels as a 16-bit value; the spin box holds it in range.
    m_spin->setValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(m_pSetup->nInterval)));
    qobject_cast<QLabel*>(GetDlgItem(IDC_SETTINGS_NOTE))->setWordWrap(true);
    m_pIntervalNote->setWordWrap(true);
    ShowIntervalNote(m_spin->value());
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int nInterval) { ShowIntervalNote(nInterval); });
    return TRUE;
}

// A tone phase shorter than a frequency's attack ends before the tone reaches
// its level: the person is told which of the channels' frequencies that hits.
void CConfigDlg::ShowIntervalNote(int nInterval)
{
    // At 1000 frames a second a ramp's frames are its milliseconds.
    const COscillator probe(1000);
    int nHighest = 0;
    for (int nFrequency : BAND_FREQUENCIES) {
        if (probe.RampLength(nFrequency) > nInterval)
            nHighest = nFrequency;
    }
    m_pIntervalNote->setText(nHighest == 0 ? QString()
                                           : QStringLiteral("この間隔では %1 Hz 以下の音は立ち上がりが間に合わず、"
                                                            "設定した大きさまで鳴りません。")
                                                 .arg(nHighest));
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
