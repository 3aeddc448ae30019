#pragma once
// The results window: the current session's audiogram, table and details, the
// exports, a new session, and the earlier sessions to compare with. Not modal:
// the test goes on while it is open, and it follows every new result.
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "CResultSession.h"
#include "CSessionStore.h"

class CAudiogramView;
class CResultsKeeper;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class CResultsDlg : public QDialog {
public:
    // interval gives a new session the presentation interval in force.
    CResultsDlg(CResultsKeeper* pKeeper, std::function<int()> interval, QWidget* parent = nullptr);
    ~CResultsDlg() override;

    // Shows the session as it is now.
    void Refresh();
    // Re-reads the earlier sessions, keeping the chosen baseline when it is still there.
    void RefreshHistory();

    void OnBnClickedNewSession();
    void OnBnClickedDelete();
    void OnBnClickedPdf();
    void OnBnClickedPng();
    void OnBnClickedCsv();
    void OnHistorySelectionChanged();

    CResultsKeeper* m_pKeeper;
    CAudiogramView* m_pView;
    QTableWidget* m_pTable;
    QLabel* m_pDetails;
    QLabel* m_pAverages;
    QLabel* m_pComparison;
    // Hearing levels under the session's profile, or the volume that differs from it.
    QLabel* m_pHearing;
    QListWidget* m_pHistory;
    QPushButton* m_pDelete;
    // Opens the calibration window; set by the main window.
    std::function<void()> m_openCalibration;
    // Row k + 1 of the history list is entry k; row 0 is "no baseline".
    std::vector<HistoryEntry> m_history;
    std::optional<CResultSession> m_baseline;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void BuildLayout();
    void FillTable();
    void UpdateDeleteButton();
    const CResultSession* Baseline() const;
    // The path the person chose, with the suffix added when missing; empty when cancelled.
    QString AskSavePath(const QString& caption, const QString& suffix);
    void ReportSaved(bool bSaved, const QString& path);

    std::function<int()> m_interval;
};
