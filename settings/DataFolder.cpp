#include "DataFolder.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

BOOL CopyPath(char* buffer, const char* path)
{
    if (std::strlen(path) >= static_cast<size_t>(MAX_PATH)) {
        buffer[0] = '\0';
        return FALSE;
    }
    std::strcpy(buffer, path);
    return TRUE;
}

// XDG base-directory rules: a relative value is invalid and ignored.
BOOL GetAppDataFolder(char* buffer)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(config))
        return CopyPath(buffer, config);
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home) && CopyPath(buffer, home))
        return AppendPathName(buffer, ".config");
    buffer[0] = '\0';
    return FALSE;
}

} // namespace

BOOL AppendPathName(char* buffer, const char* name)
{
    const size_t length = std::strlen(buffer);
    if (length == 0)
        return FALSE;
    const bool needsSeparator = buffer[length - 1] != '/';
    if (length + (needsSeparator ? 1 : 0) + std::strlen(name) >= static_cast<size_t>(MAX_PATH)) {
        buffer[0] = '\0';
        return FALSE;
    }
    if (needsSeparator)
        std::strcat(buffer, "/");
    std::strcat(buffer, name);
    return TRUE;
}

void GetDataFolder(char* buffer)
{
    if (!GetAppDataFolder(buffer) || !AppendPathName(buffer, "vlm"))
        return;
    struct stat info {};
    // Anything of that name counts as found, a plain file included.
    if (lstat(buffer, &info) != 0)
        CreateFolderPath(buffer);
}

void CreateFolderPath(const char* path)
{
    if (!IsAbsolute(path))
        return;
    std::string work = path;
    if (work.back() != '/')
        work += '/';
    for (size_t i = 1; i < work.size(); ++i) {
        if (work[i] == '/')
            // Private per-user data, as the XDG rules ask for new folders.
            mkdir(work.substr(0, i).c_str(), 0700);
    }
}

int FileExists(const char* path)
{
    // The type first: opening a FIFO for reading waits for a writer, and a
    // directory opens on Linux but is no file to load from.
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    // Non-blocking in case something else has taken the name meanwhile.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular ? 1 : 0;
}
