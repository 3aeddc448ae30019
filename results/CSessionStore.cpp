#include "CSessionStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "BoundedFile.h"
#include "DurableFile.h"
#include "TimeText.h"

namespace {

const char* const kTooLarge = "1 MiB を超えるファイルです";

std::filesystem::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // XDG base-directory rules: a relative value is invalid and ignored.
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

// "<stem>.csv", then "<stem>-2.csv", "<stem>-3.csv" …; built by appending, since
// GCC 12's optimiser warns falsely about "-" + std::to_string(n).
std::string NameOfTry(const std::string& stem, int n)
{
    std::string name = stem;
    if (n > 1) {
        name += '-';
        name += std::to_string(n);
    }
    return name + ".csv";
}

// link() fails when the name exists, so a file another session holds stays its own.
bool ClaimName(const std::string& temporary, const std::filesystem::path& folder, const std::string& stem,
               std::filesystem::path& file)
{
    constexpr int kMaxTries = 100;
    for (int n = 1; n <= kMaxTries; ++n) {
        const std::filesystem::path candidate = folder / NameOfTry(stem, n);
        if (link(temporary.c_str(), candidate.c_str()) == 0) {
            unlink(temporary.c_str());
            file = candidate;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    unlink(temporary.c_str());
    return false;
}

std::optional<std::time_t> StartOf(const HistoryEntry& entry)
{
    if (!entry.read.session)
        return std::nullopt;
    return entry.read.session->m_info.startTime;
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

bool CSessionStore::Save(const CResultSession& session, std::filesystem::path& file) const
{
    if (m_folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    std::string temporary;
    if (error || !WriteTemporary(m_folder, ".session-", SessionToCsv(session), temporary))
        return false;
    if (file.empty()) {
        if (!ClaimName(temporary, m_folder, UtcStamp(session.m_info.startTime), file))
            return false;
    } else if (rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(m_folder);
    return true;
}

CsvReadResult CSessionStore::Load(const std::filesystem::path& path)
{
    const BoundedFileText read = ReadBoundedFile(path, MAX_FILE_BYTES, kTooLarge);
    return read.text ? SessionFromCsv(*read.text) : CsvReadResult{std::nullopt, read.error};
}

std::vector<HistoryEntry> CSessionStore::List() const
{
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".csv" && it->is_regular_file(error))
            paths.push_back(it->path());
    }
    std::vector<HistoryEntry> entries;
    for (std::filesystem::path& path : paths) {
        // Too large is told without reading a byte.
        const std::uintmax_t nBytes = std::filesystem::file_size(path, error);
        CsvReadResult read = !error && nBytes > MAX_FILE_BYTES
                                 ? CsvReadResult{std::nullopt, kTooLarge}
                                 : Load(path);
        entries.push_back({std::move(path), std::move(read)});
    }
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        const auto startA = StartOf(a);
        const auto startB = StartOf(b);
        if (startA.has_value() != startB.has_value())
            return startA.has_value();
        return startA != startB ? startA > startB : a.path < b.path;
    });
    return entries;
}
