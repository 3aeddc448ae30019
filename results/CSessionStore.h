#pragma once
// The folder of saved sessions: one CSV file per session, named by its start in
// UTC, rewritten whole through a temporary file of its own after every change.
// Another program saving at the same time never takes or overwrites the file.
#include <cstdint>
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

    // Creates the folder when missing; writes a temporary file with a unique
    // name and syncs it. An empty file is a session not saved yet: the
    // temporary file is then linked to the first free name of its start
    // (20261216T101500Z.csv, then …-2.csv, …), and file tells it. Otherwise the
    // temporary file is renamed over file. False when any step fails, and the
    // session's earlier file then stays as it was.
    bool Save(const CResultSession& session, std::filesystem::path& file) const;
    // A file larger than MAX_FILE_BYTES is not read.
    static CsvReadResult Load(const std::filesystem::path& path);
    // Every *.csv file of the folder, the latest session start first, then the
    // unreadable ones by name.
    std::vector<HistoryEntry> List() const;

    // A session file holds at most twenty rows: anything this large is not one.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 1024 * 1024;

    std::filesystem::path m_folder;
};
