#include "CConfigControl.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "DataFolder.h"
#include "MessageBox.h"

namespace {

constexpr DWORD kCodeCannotOpen = 0x01000007;
constexpr DWORD kCodeShortData = 0x0100000A;
constexpr const char* kTextCannotOpen =
    "ファイルが開けませんでした。ファイルリストを絶対パスで記述してみてください。\n"
    "あるいは、出力フォルダや作業フォルダの設定などを確認してください。";
constexpr const char* kTextShortData = "データが大きすぎます。";

constexpr int kFieldCount = 3;
constexpr int kMaxLinkHops = 40; // the kernel's own limit
using FileImage = std::array<unsigned char, sizeof(SetupData)>;

void ShowFileMessage(DWORD code, const char* text)
{
    char message[512];
    std::snprintf(message, sizeof message, "GENE%08X %s", static_cast<unsigned>(code), text);
    AfxMessageBox(message, MB_SYSTEMMODAL);
}

FileImage Encode(const SetupData& data)
{
    const std::int32_t fields[kFieldCount] = {data.nSampleRate, data.nInterval, data.nStep};
    FileImage image {};
    for (int f = 0; f < kFieldCount; ++f) {
        const auto value = static_cast<std::uint32_t>(fields[f]);
        for (int b = 0; b < 4; ++b)
            image[f * 4 + b] = static_cast<unsigned char>(value >> (8 * b));
    }
    return image;
}

void Decode(const FileImage& image, SetupData* pData)
{
    std::int32_t* const fields[kFieldCount] = {&pData->nSampleRate, &pData->nInterval, &pData->nStep};
    for (int f = 0; f < kFieldCount; ++f) {
        std::uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value |= static_cast<std::uint32_t>(image[f * 4 + b]) << (8 * b);
        *fields[f] = static_cast<std::int32_t>(value);
    }
}

// A damaged file must not reach the controller: an interval of 0 never steps,
// a step of 100 jumps to full scale, a huge step overflows the slider position.
void ReplaceDamagedFields(SetupData* pData, const SetupData& defaults)
{
    if (pData->nSampleRate != SAMPLE_RATE_44100 && pData->nSampleRate != SAMPLE_RATE_48000)
        pData->nSampleRate = defaults.nSampleRate;
    if (pData->nInterval < INTERVAL_MIN || pData->nInterval > INTERVAL_MAX)
        pData->nInterval = defaults.nInterval;
    if (pData->nStep != 1 && pData->nStep != -1)
        pData->nStep = defaults.nStep;
}

size_t ClampSize(int nSize)
{
    return static_cast<size_t>(std::clamp(nSize, 0, static_cast<int>(sizeof(SetupData))));
}

// Reads until count bytes, end of file or an error; returns the bytes read.
size_t ReadFully(int fd, unsigned char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool WriteFully(int fd, const unsigned char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Follows symbolic links as open() does, so that the save lands where a plain
// write would: a dangling link names the file to create, a loop is an error.
bool FollowLinks(std::string& path)
{
    for (int nHops = 0; nHops <= kMaxLinkHops; ++nHops) {
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n < 0)
            return errno == EINVAL || errno == ENOENT; // not a link, or nothing there
        if (n == static_cast<ssize_t>(sizeof target))
            return false;
        const std::string link(target, static_cast<size_t>(n));
        path = link[0] == '/' ? link : path.substr(0, path.rfind('/') + 1) + link;
    }
    return false;
}

// The mode for the new file: the old file's, or 0644 for a first save. Only
// a regular file that this user may write is replaced, as a plain open for
// writing would allow: a read-only file, a FIFO or a device is left alone.
bool ModeForReplacing(const std::string& target, mode_t* pMode)
{
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0) {
        *pMode = 0644;
        return errno == ENOENT;
    }
    *pMode = info.st_mode & 07777;
    return S_ISREG(info.st_mode) && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes the bytes to a fresh file beside the real target of path and moves it
// over that target.
bool ReplaceFile(const char* path, const unsigned char* bytes, size_t count)
{
    if (path[0] == '\0')
        return false;
    std::string target = path;
    mode_t mode = 0;
    if (!FollowLinks(target) || !ModeForReplacing(target, &mode))
        return false;
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; the settings file keeps the mode it had.
    const bool written = fchmod(fd, mode) == 0 && WriteFully(fd, bytes, count) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (written && closed && std::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

} // namespace

CConfigControl::CConfigControl(const char* path, SetupData* pData, const SetupData* pDefault)
    : m_szPath {}, m_pData(pData), m_nSize(sizeof(SetupData))
{
    if (std::strlen(path) < sizeof m_szPath)
        std::strcpy(m_szPath, path);
    *m_pData = *pDefault;
    if (FileExists(m_szPath) == 1) {
        Load(m_szPath, m_pData, m_nSize);
        ReplaceDamagedFields(m_pData, *pDefault);
    }
}

CConfigControl::~CConfigControl()
{
    Save(m_szPath, m_pData, m_nSize);
}

BOOL CConfigControl::Load(const char* path, SetupData* pData, int nSize)
{
    // Non-blocking: a FIFO put in the file's place must not hang start-up.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ShowFileMessage(kCodeCannotOpen, kTextCannotOpen);
        return FALSE;
    }
    const size_t wanted = ClampSize(nSize);
    unsigned char bytes[sizeof(SetupData)];
    const size_t got = ReadFully(fd, bytes, wanted);
    // The bytes read replace the leading bytes of the record's image; the rest
    // of the record keeps what it held.
    FileImage image = Encode(*pData);
    std::copy_n(bytes, got, image.begin());
    Decode(image, pData);
    if (got != wanted)
        ShowFileMessage(kCodeShortData, kTextShortData);
    close(fd);
    return TRUE;
}

BOOL CConfigControl::Save(const char* path, const SetupData* pData, int nSize)
{
    const FileImage image = Encode(*pData);
    if (!ReplaceFile(path, image.data(), ClampSize(nSize))) {
        ShowFileMessage(kCodeCannotOpen, kTextCannotOpen);
        return FALSE;
    }
    return TRUE;
}
