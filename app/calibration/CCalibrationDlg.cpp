#include "CCalibrationDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <ctime>
#include <fstream>

#include "CProfileStore.h"
#include "CResultsKeeper.h"
#include "OutputRangeText.h"
#include "ProfileOffsets.h"
#include "Retspl.h"
#include "TimeText.h"

namespace {

enum EColumn { FrequencyColumn, RetsplColumn, SplColumn, PlayColumn };

const QString kTitle = QStringLiteral("校正");

QLabel* WrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// A page's last row: an action on the left, 保存 on the right.
QPushButton* AddSaveRow(QVBoxLayout* layout, QPushButton* action)
{
    auto* save = new QPushButton(QStringLiteral("保存"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(action);
    buttons->addStretch();
    buttons->addWidget(save);
    layout->addLayout(buttons);
    return save;
}

// The number a person typed, with '.' or ','; nothing when it is none.
std::optional<double> ParseLevel(QString text)
{
    bool bOk = false;
    const double dValue = text.replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&bOk);
    return bOk ? std::optional<double>(dValue) : std::nullopt;
}

} // namespace

CCalibrationDlg::CCalibrationDlg(CResultsKeeper* pKeeper, Sound sound,
                                 std::function<void(const ProfileKey&)> onSaved, QWidget* parent)
    : QDialog(parent), m_pKeeper(pKeeper), m_sound(std::move(sound)), m_onSaved(std::move(onSaved))
{
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    m_pOutput = WrappedLabel({});
    layout->addWidget(m_pOutput);
    auto* form = new QFormLayout;
    m_pName = new QLineEdit(QStringLiteral("ヘッドホン"));
    form->addRow(QStringLiteral("名前:"), m_pName);
    layout->addLayout(form);
    auto* tabs = new QTabWidget;
    tabs->addTab(BuildSplPage(), QStringLiteral("騒音計で校正"));
    tabs->addTab(BuildBiologicalPage(), QStringLiteral("聴取者で校正"));
    layout->addWidget(tabs, 1);
    auto* files = new QHBoxLayout;
    auto* importButton = new QPushButton(QStringLiteral("読み込み…"));
    auto* exportButton = new QPushButton(QStringLiteral("書き出し…"));
    auto* closeButton = new QPushButton(QStringLiteral("閉じる"));
    files->addWidget(importButton);
    files->addWidget(exportButton);
    files->addStretch();
    files->addWidget(closeButton);
    layout->addLayout(files);
    connect(importButton, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    UpdateOutput();
    resize(640, 720);
}

QWidget* CCalibrationDlg::BuildSplPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(WrappedLabel(QStringLiteral(
        "各周波数の「再生」で右耳に −20 dBFS の連続音が鳴ります。騒音計をイヤホン用カプラー"
        "(または平板カプラー)に付けてイヤーカップを当て、表示された dB SPL を入力してください。"
        "1000 Hz だけ測った場合は、ほかの周波数をイヤホンの周波数特性が平坦として推定します。")));
    m_pTable = new QTableWidget(static_cast<int>(RETSPL_TABLE.size()), 4);
    m_pTable->setHorizontalHeaderLabels({QStringLiteral("周波数 (Hz)"), QStringLiteral("基準値 (dB SPL)"),
                                         QStringLiteral("測定値 (dB SPL)"), QString()});
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int nRow = 0; nRow < m_pTable->rowCount(); ++nRow) {
        const RetsplEntry& entry = RETSPL_TABLE[static_cast<std::size_t>(nRow)];
        for (const auto& [nColumn, text] :
             {std::pair{FrequencyColumn, QString::number(entry.nFrequency)},
              std::pair{RetsplColumn, QString::number(entry.dRetspl, 'f', 1)}}) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_pTable->setItem(nRow, nColumn, item);
        }
        m_pTable->setItem(nRow, SplColumn, new QTableWidgetItem);
        auto* play = new QPushButton(QStringLiteral("再生"));
        connect(play, &QPushButton::clicked, this, [this, nRow] { OnPlay(nRow); });
        m_pTable->setCellWidget(nRow, PlayColumn, play);
    }
    layout->addWidget(m_pTable, 1);
    layout->addWidget(WrappedLabel(QString::fromUtf8(RETSPL_SOURCE)));
    m_pOnly1000 = new QCheckBox(QStringLiteral("1000 Hz の測定値からほかの周波数を推定する"));
    layout->addWidget(m_pOnly1000);
    auto* stop = new QPushButton(QStringLiteral("停止"));
    QPushButton* save = AddSaveRow(layout, stop);
    connect(stop, &QPushButton::clicked, this, [this] { m_sound.stop(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveSpl(); });
    return page;
}

QWidget* CCalibrationDlg::BuildBiologicalPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(WrappedLabel(QStringLiteral(
        "聴力が正常な人に、この出力と音量のまま各チャンネルで測定してもらい、「この測定を追加」を押します。"
        "その人の閾値が 0 dB HL になるように校正します。何人か追加すると、その平均を使うので精度が上がります。")));
    m_pListeners = new QLabel;
    layout->addWidget(m_pListeners);
    layout->addStretch();
    auto* add = new QPushButton(QStringLiteral("この測定を追加"));
    QPushButton* save = AddSaveRow(layout, add);
    connect(add, &QPushButton::clicked, this, [this] { OnAddListener(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveBiological(); });
    m_pListeners->setText(QStringLiteral("聴取者: 0 人"));
    return page;
}

void CCalibrationDlg::UpdateOutput()
{
    const auto& found = m_pKeeper->m_found;
    if (!found) {
        m_pOutput->setText(QStringLiteral("出力先を確認しています…"));
        return;
    }
    const QString volume = found->output.nVolumePercent < 0 ? QStringLiteral("不明")
                                                            : QString::number(found->output.nVolumePercent) + "%";
    QString text = QStringLiteral("出力先: %1　音量: %2　(この組み合わせの校正になります)")
                       .arg(QString::fromStdString(found->output.sName), volume);
    // The profile in use: what this output covers at this volume.
    if (found->choice.profile)
        text += QLatin1Char('\n') + OutputRangeText(found->choice.profile->ForSession());
    m_pOutput->setText(text);
}

void CCalibrationDlg::OnProfileFound()
{
    UpdateOutput();
}

void CCalibrationDlg::OnPlay(int nRow)
{
    UpdateOutput();
    m_sound.play(RETSPL_TABLE[static_cast<std::size_t>(nRow)].nFrequency, EAR_RIGHT, CALIBRATION_TONE_DBFS);
}

bool CCalibrationDlg::FillCommon(CalibrationProfile& profile)
{
    UpdateOutput();
    const auto& found = m_pKeeper->m_found;
    if (!found || found->output.nVolumePercent < 0) {
        QMessageBox::warning(this, kTitle, QStringLiteral("出力先の音量がわかりません。サウンドサーバーを確かめてください。"));
        return false;
    }
    profile.name = m_pName->text().trimmed().toStdString();
    if (profile.name.empty()) {
        QMessageBox::warning(this, kTitle, QStringLiteral("名前を入力してください。"));
        return false;
    }
    profile.soundOutput = found->output.sName;
    profile.nVolumePercent = found->output.nVolumePercent;
    profile.createdAt = IsoLocalTime(std::time(nullptr));
    return true;
}

void CCalibrationDlg::OnSaveSpl()
{
    m_sound.stop();
    FrequencyTable measured;
    for (int nRow = 0; nRow < m_pTable->rowCount(); ++nRow) {
        if (const auto dSpl = ParseLevel(m_pTable->item(nRow, SplColumn)->text()))
            measured[RETSPL_TABLE[static_cast<std::size_t>(nRow)].nFrequency] = *dSpl;
    }
    CalibrationProfile profile;
    profile.method = ECalibrationMethod::Spl;
    profile.bEstimatedFrom1000 = m_pOnly1000->isChecked();
    if (profile.bEstimatedFrom1000 && !measured.count(1000)) {
        QMessageBox::warning(this, kTitle, QStringLiteral("1000 Hz の測定値を入力してください。"));
        return;
    }
    profile.offsets = profile.bEstimatedFrom1000 ? SplOffsetsFrom1000(measured.at(1000)) : SplOffsets(measured);
    if (profile.offsets.empty()) {
        QMessageBox::warning(this, kTitle, QStringLiteral("測定値が入力されていません。"));
        return;
    }
    if (FillCommon(profile))
        Save(profile);
}

void CCalibrationDlg::OnAddListener()
{
    const FrequencyTable thresholds = ListenerThresholds(m_pKeeper->m_session);
    if (thresholds.empty()) {
        QMessageBox::warning(this, kTitle, QStringLiteral("この測定には範囲内の結果がありません。"));
        return;
    }
    m_listeners.push_back(thresholds);
    m_pListeners->setText(QStringLiteral("聴取者: %1 人 (次の人は「新しい測定」から始めてください)")
                              .arg(m_listeners.size()));
}

void CCalibrationDlg::OnSaveBiological()
{
    if (m_listeners.empty()) {
        QMessageBox::warning(this, kTitle, QStringLiteral("聴取者の測定を追加してください。"));
        return;
    }
    CalibrationProfile profile;
    profile.method = ECalibrationMethod::Biological;
    profile.listeners = m_listeners;
    profile.offsets = BiologicalOffsets(m_listeners);
    if (FillCommon(profile))
        Save(profile);
}

void CCalibrationDlg::Save(const CalibrationProfile& profile)
{
    const CProfileStore store(CProfileStore::DefaultFolder());
    const std::filesystem::path path = store.NewPathFor(profile.name);
    if (store.m_folder.empty() || !store.Save(profile, path)) {
        QMessageBox::warning(this, kTitle,
                             QStringLiteral("校正を保存できません。次のフォルダーに書き込めませんでした。\n") +
                                 QString::fromStdString(store.m_folder.string()));
        return;
    }
    QMessageBox::information(this, kTitle, QStringLiteral("校正を保存しました。次の測定から使われます。"));
    if (m_onSaved)
        m_onSaved(KeyOf(profile));
}

void CCalibrationDlg::OnImport()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("校正ファイルの読み込み"), QString(),
                                                      QStringLiteral("校正ファイル (*.json)"));
    if (path.isEmpty())
        return;
    const ProfileReadResult read = CProfileStore::Load(path.toStdString());
    if (!read.profile) {
        QMessageBox::warning(this, kTitle,
                             QStringLiteral("校正ファイルとして読めません: ") + QString::fromStdString(read.error));
        return;
    }
    Save(*read.profile);
}

void CCalibrationDlg::OnExport()
{
    const std::vector<CalibrationProfile> profiles = CProfileStore(CProfileStore::DefaultFolder()).Profiles();
    const SessionInfo& info = m_pKeeper->m_session.m_info;
    const CalibrationProfile* chosen = nullptr;
    for (const CalibrationProfile& profile : profiles) {
        if (info.profile && profile.name == info.profile->name && profile.createdAt == info.profile->createdAt)
            chosen = &profile;
    }
    if (chosen == nullptr) {
        QMessageBox::warning(this, kTitle, QStringLiteral("いまの出力先と音量で使われている校正がありません。"));
        return;
    }
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("校正ファイルの書き出し"),
                                                QString::fromStdString(chosen->name) + QStringLiteral(".json"),
                                                QStringLiteral("校正ファイル (*.json)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".json")))
        path += QStringLiteral(".json");
    std::ofstream file(path.toStdString(), std::ios::binary | std::ios::trunc);
    file << ProfileToJson(*chosen);
    file.close();
    if (!file)
        QMessageBox::warning(this, kTitle, QStringLiteral("書き出せませんでした: ") + path);
}

void CCalibrationDlg::hideEvent(QHideEvent* pEvent)
{
    // A tone never outlives the window that started it.
    m_sound.stop();
    QDialog::hideEvent(pEvent);
}
