#pragma once
// The profiles saved in the folder, unreadable files included, each with what
// can be done to it: a new name, or removal. The folder is read and written off
// the window thread.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "CProfileStore.h"
#include "ProfileChoice.h"

class QLabel;
class QListWidget;
class QPushButton;

class CProfileList : public QWidget {
public:
    // onChanged: a profile was renamed (its new key) or removed (an empty key).
    CProfileList(std::filesystem::path folder, std::function<void(const ProfileKey&)> onChanged,
                 QWidget* parent = nullptr);

    // Reads the folder again; the list says so until the answer is in.
    void Refresh();
    void OnRename();
    void OnDelete();

    QListWidget* m_pList;
    QPushButton* m_pRename;
    QPushButton* m_pDelete;
    QLabel* m_pState;
    std::vector<ProfileEntry> m_entries;

private:
    void Show(const std::vector<ProfileEntry>& entries);
    void UpdateButtons();
    const ProfileEntry* Selected() const;
    // A rename or removal is done: tell, warn when it failed, read the folder again.
    void Done(bool bDone, const ProfileKey& key, const QString& failure);

    std::filesystem::path m_folder;
    std::function<void(const ProfileKey&)> m_onChanged;
    int m_nReads = 0; // only the latest read's answer is shown
};
