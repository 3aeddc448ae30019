#pragma once
// The results window: the current session's audiogram, table and details, the
// exports, a new session, and the earlier sessions to compare with. Not modal:
// the test goes on while it is open, and it follows every new result.
#include <QDialog>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CResultSession.h"
#include "CSessionStore.h"
#include "ProfileChoice.h"
#include "ReportModel.h"

class CAudiogramView;
class CProfilePicker;
class CResultsKeeper;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

class CResultsDlg : public QDialog {
public:
    // interval gives a new session the presentation interval in force.
    CResultsDlg(CResultsKeeper* pKeeper, std::function<int()> interval, QWidget* parent = nullptr);
    ~CResultsDlg() override;

    // Shows the session as it is now.
    void Refresh();
    // Re-reads the earlier sessions off the window thread; the list follows
    // when they are read, keeping the chosen baseline when it is still there.
    void RefreshHistory();
    // True while the history is being read.
    bool IsReadingHistory() const;

    void OnBnClickedNewSession();
    void OnBnClickedDelete();
    void OnBnClickedUndoDelete();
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
    QLabel* m_pVerdict;
    // The guided test's reliability verdict, when the session had one.
    QLabel* m_pReliability;
    // What the marks in the table mean.
    QLabel* m_pLegend;
    // Hearing levels under the session's profile, or the volume that differs from it.
    QLabel* m_pHearing;
    // Each ear's verdict and next step, or how to calibrate.
    QLabel* m_pEarVerdicts;
    // The choice among several matching calibration profiles.
    CProfilePicker* m_pProfilePicker;
    QListWidget* m_pHistory;
    QPushButton* m_pDelete;
    QPushButton* m_pUndoDelete;
    // Opens the calibration window; set by the main window.
    std::function<void()> m_openCalibration;
    // Keeps the profile the person picked for the output; set by the main window.
    std::function<void(const ProfileKey&)> m_pickProfile;
    // Row k + 1 of the history list is entry k; row 0 is "no baseline".
    std::vector<HistoryEntry> m_history;
    std::optional<CResultSession> m_baseline;
    // Opens the guided test; set by the main window.
    std::function<void()> m_onGuidedTest;
    // Where an export goes: the file dialog, or a test's answer.
    std::function<QString(const QString& caption, const QString& suffix)> m_askSavePath;
    // The result the last deletion took, while it can be put back.
    std::optional<ResultRecord> m_deleted;
    // The frequency of each column of the table.
    std::vector<int> m_columns;

protected:
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    void BuildLayout();
    QLayout* BuildButtons();
    void FillTable(const ReportTable& model);
    // Hidden while it has nothing to say.
    static void ShowLine(QLabel* pLabel, const QString& text);
    void UpdateDeleteButton();
    void ShowHistory(std::vector<HistoryEntry> entries);
    void FillHistoryList(const std::filesystem::path& chosen);
    std::filesystem::path ChosenPath() const;
    QListWidgetItem* HistoryItem(const HistoryEntry& entry) const;
    void WatchFolder();
    // Beside the main window the first time, then where the person left it.
    void PlaceWindow();
    void SavePlace() const;
    const CResultSession* Baseline() const;
    // The path the person chose, with the suffix added when missing; empty when cancelled.
    QString AskSavePath(const QString& caption, const QString& suffix);
    // Asks for the path, then writes off the window thread (a PDF takes about
    // 100 ms, a slow disk longer) and says so when it could not.
    void Export(const QString& caption, const QString& suffix, std::function<bool(const QString&)> write);
    void ReportSaved(bool bSaved, const QString& path);

    std::function<int()> m_interval;
    QFutureWatcher<std::vector<HistoryEntry>> m_historyReader;
    bool m_bReadingHistory; // until its list is shown
    bool m_bHistoryStale;   // the folder changed while it was being read
    QFileSystemWatcher m_folderWatcher;
    // A save writes and renames files: one read after a burst of changes.
    QTimer m_folderSettle;
    bool m_bPlaced;
    std::string m_listedFor; // the output the list's comparability was judged against
};
