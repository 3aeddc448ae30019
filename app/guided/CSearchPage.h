#pragma once
// The threshold search: the large 聞こえた button, where the test stands, and
// the pause box with 再開 / 中止.
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class CSearchPage : public QWidget {
public:
    explicit CSearchPage(QWidget* parent = nullptr);

    // The pause box says why: Escape, or the room's noise.
    void ShowPaused(bool bPaused, const QString& reason = QStringLiteral("一時停止中です。"));
    // A line about the room (the microphone was lost); hidden when empty.
    void ShowRoomNote(const QString& text);
    // Hidden when empty.
    void ShowVolumeMismatch(const QString& text);
    // The frequencies left out, and why; hidden when empty.
    void ShowSkipped(const QString& text);
    // During a masked search: the noise in the other ear is to be ignored.
    void ShowMaskingNote(bool bShown);

    QLabel* m_pCurrent;   // ear and frequency
    QLabel* m_pVolumeNote; // the volume differs from the calibrated one
    QLabel* m_pSkippedNote;
    QLabel* m_pMaskingNote;
    QLabel* m_pRemaining;
    QProgressBar* m_pProgress;
    QPushButton* m_pHeard;
    QLabel* m_pRoomNote;
    QWidget* m_pPauseBox;
    QLabel* m_pPauseReason;
    QPushButton* m_pResume;
    QPushButton* m_pStop;
};
