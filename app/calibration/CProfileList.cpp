#include "CProfileList.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "FileTask.h"

namespace {

const QString kTitle = QStringLiteral("校正");

QString EntryText(const ProfileEntry& entry)
{
    const QString file = QString::fromStdString(entry.path.filename().string());
    if (!entry.read.profile)
        return QStringLiteral("読めません: %1 (%2)").arg(file, QString::fromStdString(entry.read.error));
    const CalibrationProfile& profile = *entry.read.profile;
    return QStringLiteral("%1　%2　音量 %3%　%4　%5")
        .arg(QString::fromStdString(profile.name), QString::fromStdString(profile.soundOutput))
        .arg(profile.nVolumePercent)
        .arg(profile.method == ECalibrationMethod::Spl ? QStringLiteral("騒音計") : QStringLiteral("聴取者"),
             QString::fromStdString(profile.createdAt.substr(0, 10)));
}

} // namespace

CProfileList::CProfileList(std::filesystem::path folder, std::function<void(const ProfileKey&)> onChanged,
                           QWidget* parent)
    : QWidget(parent), m_folder(std::move(folder)), m_onChanged(std::move(onChanged))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pState = new QLabel;
    m_pList = new QListWidget;
    m_pRename = new QPushButton(QStringLiteral("名前を変更…"));
    m_pDelete = new QPushButton(QStringLiteral("削除"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pRename);
    buttons->addWidget(m_pDelete);
    buttons->addStretch();
    layout->addWidget(m_pState);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_pRename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    Refresh();
}

void CProfileList::Refresh()
{
    const int nRead = ++m_nReads;
    m_pState->setText(QStringLiteral("保存済みの校正を読み込んでいます…"));
    UpdateButtons();
    RunFileTask<std::vector<ProfileEntry>>(
        this, [store = CProfileStore(m_folder)] { return store.List(); },
        [this, nRead](const std::vector<ProfileEntry>& entries) {
            if (nRead == m_nReads)
                Show(entries);
        });
}

void CProfileList::Show(const std::vector<ProfileEntry>& entries)
{
    m_entries = entries;
    m_pList->clear();
    for (const ProfileEntry& entry : m_entries) {
        auto* item = new QListWidgetItem(EntryText(entry), m_pList);
        item->setToolTip(QString::fromStdString(entry.path.string()));
    }
    m_pState->setText(m_entries.empty() ? QStringLiteral("保存済みの校正はありません。")
                                        : QStringLiteral("保存済みの校正:"));
    UpdateButtons();
}

const ProfileEntry* CProfileList::Selected() const
{
    const int nRow = m_pList->currentRow();
    return nRow >= 0 && nRow < static_cast<int>(m_entries.size()) ? &m_entries[static_cast<std::size_t>(nRow)]
                                                                  : nullptr;
}

void CProfileList::UpdateButtons()
{
    const ProfileEntry* entry = Selected();
    // An unreadable file can only be removed: there is no name in it to change.
    m_pRename->setEnabled(entry != nullptr && entry->read.profile.has_value());
    m_pDelete->setEnabled(entry != nullptr);
}

void CProfileList::OnRename()
{
    const ProfileEntry* entry = Selected();
    if (entry == nullptr || !entry->read.profile)
        return;
    const QString name = QInputDialog::getText(this, kTitle, QStringLiteral("新しい名前:"), QLineEdit::Normal,
                                               QString::fromStdString(entry->read.profile->name))
                             .trimmed();
    if (name.isEmpty())
        return;
    ProfileKey key{name.toStdString(), entry->read.profile->createdAt};
    RunFileTask<bool>(
        this, [path = entry->path, newName = key.name] { return CProfileStore::Rename(path, newName); },
        [this, key](bool bDone) { Done(bDone, key, QStringLiteral("名前を変更できませんでした。")); });
}

void CProfileList::OnDelete()
{
    const ProfileEntry* entry = Selected();
    if (entry == nullptr)
        return;
    const QString name = entry->read.profile ? QString::fromStdString(entry->read.profile->name)
                                             : QString::fromStdString(entry->path.filename().string());
    if (QMessageBox::question(this, kTitle, QStringLiteral("「%1」を削除しますか?").arg(name)) != QMessageBox::Yes)
        return;
    RunFileTask<bool>(
        this, [path = entry->path] { return CProfileStore::Remove(path); },
        [this](bool bDone) { Done(bDone, {}, QStringLiteral("削除できませんでした。")); });
}

void CProfileList::Done(bool bDone, const ProfileKey& key, const QString& failure)
{
    if (!bDone)
        QMessageBox::warning(this, kTitle, failure + QStringLiteral("\n") + QString::fromStdString(m_folder.string()));
    else if (m_onChanged)
        m_onChanged(key);
    Refresh();
}
