#include "CSessionStore.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "DurableFile.h"
#include "TimeText.h"

namespace {

std::filesystem::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // XDG base-directory rules: a relative value is invalid and ignored.
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

} // namespace

CSessionStore::CSessionStore(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path CSessionStore::DefaultFolder()
{
    std::filesystem::path base = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (base.empty()) {
        const std::filesystem::path home = AbsoluteFromEnvironment("HOME");
        if (home.empty())
            return {};
        base = home / ".local" / "share";
    }
    return base / "vlm" / "results";
}

std::filesystem::path CSessionStore::PathOf(const SessionInfo& info) const
{
    return m_folder / (UtcStamp(info.startTime) + ".csv");
}

bool CSessionStore::Save(const CResultSession& session) const
{
    if (m_folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error)
        return false;
    return WriteFileDurably(PathOf(session.m_info), SessionToCsv(session));
}

CsvReadResult CSessionStore::Load(const std::filesystem::path& path) const
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {std::nullopt, "ファイルを開けません"};
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        return {std::nullopt, "ファイルを読めません"};
    return SessionFromCsv(text.str());
}

std::vector<HistoryEntry> CSessionStore::List() const
{
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".csv" && it->is_regular_file(error))
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end(), std::greater<>());
    std::vector<HistoryEntry> entries;
    for (std::filesystem::path& path : paths) {
        CsvReadResult read = Load(path);
        entries.push_back({std::move(path), std::move(read)});
    }
    return entries;
}
