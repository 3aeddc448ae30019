#include "DurableFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::string& text)
{
    std::size_t nDone = 0;
    while (nDone < text.size()) {
        const ssize_t n = write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool WriteTemporary(const std::filesystem::path& folder, const std::string& prefix, const std::string& text,
                    std::string& name)
{
    name = (folder / (prefix + "XXXXXX.tmp")).string();
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        return false;
    const bool bWritten = WriteAll(fd, text) && fsync(fd) == 0;
    const bool bClosed = close(fd) == 0;
    if (bWritten && bClosed)
        return true;
    unlink(name.c_str());
    return false;
}

void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool WriteFileDurably(const std::filesystem::path& target, const std::string& text)
{
    const std::filesystem::path folder = target.parent_path();
    std::string temporary;
    // Appended, since GCC 12's optimiser warns falsely about "." + std::string.
    std::string prefix(1, '.');
    prefix += target.filename().string();
    prefix += '-';
    if (!WriteTemporary(folder, prefix, text, temporary))
        return false;
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}
