#pragma once
// The folder of saved sessions: one CSV file per session, named by its start in
// UTC, rewritten whole through a temporary file after every change.
#include <filesystem>
#include <string>
#include <vector>

#include "CResultSession.h"
#include "SessionCsv.h"

struct HistoryEntry {
    std::filesystem::path path;
    CsvReadResult read; // no session when the file is not a valid one
};

class CSessionStore {
public:
    explicit CSessionStore(std::filesystem::path folder);

    // $XDG_DATA_HOME/vlm/results, else ~/.local/share/vlm/results; unset, empty
    // or relative values do not count. Empty when neither gives a folder.
    static std::filesystem::path DefaultFolder();

    std::filesystem::path PathOf(const SessionInfo& info) const;
    // Creates the folder when missing; writes a temporary file, syncs it and
    // renames it over the session's file. False when any step fails, and the
    // session's earlier file then stays as it was.
    bool Save(const CResultSession& session) const;
    CsvReadResult Load(const std::filesystem::path& path) const;
    // Every *.csv file of the folder, newest name first, unreadable ones included.
    std::vector<HistoryEntry> List() const;

    std::filesystem::path m_folder;
};
