#pragma once
// The threshold search: the large 聞こえた button, where the test stands, and
// the pause box with 再開 / 中止.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class CSearchPage : public QWidget {
public:
    explicit CSearchPage(QWidget* parent = nullptr);

    void ShowPaused(bool bPaused);
    // Hidden when empty.
    void ShowVolumeMismatch(const QString& text);
    // The frequency is searched again: the person is told once more what to do.
    void ShowInstructedAgain(bool bShow);

    QLabel* m_pCurrent;   // ear and frequency
    QLabel* m_pVolumeNote; // the volume differs from the calibrated one
    QLabel* m_pAgain;      // the frequency is searched again
    QLabel* m_pRemaining;
    QProgressBar* m_pProgress;
    QPushButton* m_pHeard;
    QWidget* m_pPauseBox;
    QPushButton* m_pResume;
    QPushButton* m_pStop;
};
