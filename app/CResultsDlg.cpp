#include "CResultsDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "CAudiogramView.h"
#include "CReportWriter.h"
#include "CHearingSummary.h"
#include "CResultSummary.h"
#include "CResultTable.h"
#include "CResultsKeeper.h"
#include "MessageBox.h"
#include "TimeText.h"

namespace {

QPushButton* AddButton(QLayout* layout, const QString& text)
{
    auto* button = new QPushButton(text);
    layout->addWidget(button);
    return button;
}

} // namespace

CResultsDlg::CResultsDlg(CResultsKeeper* pKeeper, std::function<int()> interval, QWidget* parent)
    : QDialog(parent),
      m_pKeeper(pKeeper),
      m_pView(nullptr),
      m_pTable(nullptr),
      m_pDetails(nullptr),
      m_pAverages(nullptr),
      m_pComparison(nullptr),
      m_pHistory(nullptr),
      m_pDelete(nullptr),
      m_interval(std::move(interval))
{
    setWindowTitle(QStringLiteral("測定結果"));
    setModal(false);
    BuildLayout();
    m_pKeeper->m_onChanged = [this] { Refresh(); };
    Refresh();
}

CResultsDlg::~CResultsDlg()
{
    m_pKeeper->m_onChanged = nullptr;
}

void CResultsDlg::BuildLayout()
{
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 3);
    m_pView = new CAudiogramView;
    left->addWidget(m_pView, 1);
    m_pDetails = new QLabel;
    m_pDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(m_pDetails);
    m_pTable = new QTableWidget;
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    left->addWidget(m_pTable);
    m_pAverages = new QLabel;
    left->addWidget(m_pAverages);
    m_pComparison = new QLabel;
    m_pComparison->setWordWrap(true);
    left->addWidget(m_pComparison);
    m_pHearing = new QLabel;
    m_pHearing->setWordWrap(true);
    m_pHearing->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(m_pHearing);

    auto* buttons = new QHBoxLayout;
    left->addLayout(buttons);
    connect(AddButton(buttons, QStringLiteral("新しい測定")), &QPushButton::clicked, this,
            [this] { OnBnClickedNewSession(); });
    m_pDelete = AddButton(buttons, QStringLiteral("結果を削除"));
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    buttons->addStretch();
    connect(AddButton(buttons, QStringLiteral("PDF…")), &QPushButton::clicked, this, [this] { OnBnClickedPdf(); });
    connect(AddButton(buttons, QStringLiteral("PNG…")), &QPushButton::clicked, this, [this] { OnBnClickedPng(); });
    connect(AddButton(buttons, QStringLiteral("CSV…")), &QPushButton::clicked, this, [this] { OnBnClickedCsv(); });
    connect(AddButton(buttons, QStringLiteral("校正…")), &QPushButton::clicked, this, [this] {
        if (m_openCalibration)
            m_openCalibration();
    });
    connect(AddButton(buttons, QStringLiteral("閉じる")), &QPushButton::clicked, this, [this] { close(); });

    auto* historyBox = new QGroupBox(QStringLiteral("履歴 (選ぶと基準として重ねて表示)"));
    auto* historyLayout = new QVBoxLayout(historyBox);
    m_pHistory = new QListWidget;
    historyLayout->addWidget(m_pHistory);
    main->addWidget(historyBox, 1);
    connect(m_pHistory, &QListWidget::currentRowChanged, this, [this] { OnHistorySelectionChanged(); });
    connect(m_pTable, &QTableWidget::itemSelectionChanged, this, [this] { UpdateDeleteButton(); });
    resize(1040, 680);
}

void CResultsDlg::showEvent(QShowEvent* pEvent)
{
    RefreshHistory();
    QDialog::showEvent(pEvent);
}

const CResultSession* CResultsDlg::Baseline() const
{
    return m_baseline ? &*m_baseline : nullptr;
}

void CResultsDlg::Refresh()
{
    const CResultSession& session = m_pKeeper->m_session;
    m_pView->SetSessions(&session, Baseline());
    m_pDetails->setText(QStringLiteral("日時: ") + CResultSummary::DateTime(session.m_info.startTime) +
                        QStringLiteral("\n") + CResultSummary::RateAndInterval(session.m_info) +
                        QStringLiteral("\n") + CResultSummary::SoundOutput(session.m_info));
    FillTable();
    m_pAverages->setText(CResultSummary::Averages(session));
    m_pComparison->setText(m_baseline ? CResultSummary::Comparison(session, *m_baseline) : QString());
    m_pComparison->setVisible(m_baseline.has_value());
    QStringList hearing = CHearingSummary::Lines(session);
    const QString mismatch = CHearingSummary::VolumeMismatch(m_pKeeper->m_found, session);
    if (!mismatch.isEmpty())
        hearing.prepend(mismatch);
    m_pHearing->setText(hearing.join(QStringLiteral("\n")));
    m_pHearing->setVisible(!hearing.isEmpty());
    UpdateDeleteButton();
}

void CResultsDlg::FillTable()
{
    const CResultTable table(m_pKeeper->m_session, Baseline());
    const int nRows = static_cast<int>(table.m_rows.size()) - 1;
    const int nColumns = static_cast<int>(table.m_rows.front().size()) - 1;
    m_pTable->setRowCount(nRows);
    m_pTable->setColumnCount(nColumns);
    m_pTable->setHorizontalHeaderLabels(table.m_rows.front().mid(1));
    for (int nRow = 0; nRow < nRows; ++nRow) {
        const QStringList& cells = table.m_rows[static_cast<std::size_t>(nRow) + 1];
        m_pTable->setVerticalHeaderItem(nRow, new QTableWidgetItem(cells.front()));
        for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
            auto* item = new QTableWidgetItem(cells[nColumn + 1]);
            item->setTextAlignment(Qt::AlignCenter);
            m_pTable->setItem(nRow, nColumn, item);
        }
    }
}

void CResultsDlg::UpdateDeleteButton()
{
    // Only a level cell of the current session names one channel's result.
    const QTableWidgetItem* item = m_pTable->currentItem();
    const bool bResult = item != nullptr && item->isSelected() && m_pTable->currentRow() < 2 &&
                         m_pTable->currentColumn() < 10 && !item->text().isEmpty();
    m_pDelete->setEnabled(bResult);
}

void CResultsDlg::RefreshHistory()
{
    const QString chosen = m_baseline && m_pHistory->currentRow() > 0
                               ? QString::fromStdString(m_history[static_cast<std::size_t>(m_pHistory->currentRow()) - 1].path.string())
                               : QString();
    const std::filesystem::path own = m_pKeeper->m_store.PathOf(m_pKeeper->m_session.m_info);
    m_history.clear();
    for (HistoryEntry& entry : m_pKeeper->m_store.List()) {
        if (entry.path != own)
            m_history.push_back(std::move(entry));
    }
    const QSignalBlocker blocker(m_pHistory);
    m_pHistory->clear();
    m_pHistory->addItem(QStringLiteral("基準なし"));
    int nChosenRow = 0;
    for (const HistoryEntry& entry : m_history) {
        const QString file = QString::fromStdString(entry.path.filename().string());
        auto* item = new QListWidgetItem;
        if (entry.read.session) {
            item->setText(CResultSummary::DateTime(entry.read.session->m_info.startTime) +
                          QStringLiteral("　%1 チャンネル").arg(entry.read.session->m_results.size()));
            item->setToolTip(file);
        } else {
            item->setText(QStringLiteral("読めないファイル: ") + file);
            item->setToolTip(QString::fromStdString(entry.read.error));
            item->setFlags(Qt::NoItemFlags);
        }
        m_pHistory->addItem(item);
        if (QString::fromStdString(entry.path.string()) == chosen)
            nChosenRow = m_pHistory->count() - 1;
    }
    m_pHistory->setCurrentRow(nChosenRow);
    if (nChosenRow == 0)
        m_baseline.reset();
    Refresh();
}

void CResultsDlg::OnHistorySelectionChanged()
{
    const int nRow = m_pHistory->currentRow();
    if (nRow > 0 && m_history[static_cast<std::size_t>(nRow) - 1].read.session)
        m_baseline = m_history[static_cast<std::size_t>(nRow) - 1].read.session;
    else
        m_baseline.reset();
    Refresh();
}

void CResultsDlg::OnBnClickedNewSession()
{
    m_pKeeper->NewSession(m_interval());
    RefreshHistory();
}

void CResultsDlg::OnBnClickedDelete()
{
    const int nRow = m_pTable->currentRow();
    const int nColumn = m_pTable->currentColumn();
    if (nRow < 0 || nRow >= 2 || nColumn < 0 || nColumn >= 10)
        return;
    m_pKeeper->DeleteResult(CResultTable::EarOfRow(nRow + 1), TEST_FREQUENCIES[nColumn]);
}

QString CResultsDlg::AskSavePath(const QString& caption, const QString& suffix)
{
    // The export shows the session as saved, sound output name included.
    m_pKeeper->Flush();
    const QString name = QStringLiteral("velmora-") +
                         QString::fromStdString(UtcStamp(m_pKeeper->m_session.m_info.startTime)) +
                         QStringLiteral(".") + suffix;
    QString path = QFileDialog::getSaveFileName(this, caption, QDir::home().filePath(name),
                                                suffix.toUpper() + QStringLiteral(" (*.") + suffix +
                                                    QStringLiteral(")"));
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".") + suffix, Qt::CaseInsensitive))
        path += QStringLiteral(".") + suffix;
    return path;
}

void CResultsDlg::ReportSaved(bool bSaved, const QString& path)
{
    if (bSaved)
        return;
    const std::string text = "ファイルを保存できませんでした。\n" + path.toStdString();
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CResultsDlg::OnBnClickedPdf()
{
    const QString path = AskSavePath(QStringLiteral("PDF に保存"), QStringLiteral("pdf"));
    if (!path.isEmpty())
        ReportSaved(CReportWriter::WritePdf(path, m_pKeeper->m_session, Baseline()), path);
}

void CResultsDlg::OnBnClickedPng()
{
    const QString path = AskSavePath(QStringLiteral("PNG に保存"), QStringLiteral("png"));
    if (!path.isEmpty())
        ReportSaved(CReportWriter::WritePng(path, m_pKeeper->m_session, Baseline()), path);
}

void CResultsDlg::OnBnClickedCsv()
{
    const QString path = AskSavePath(QStringLiteral("CSV に保存"), QStringLiteral("csv"));
    if (!path.isEmpty())
        ReportSaved(CReportWriter::WriteCsv(path, m_pKeeper->m_session), path);
}
