#include "CConfigControl.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Writes the bytes to a fresh file beside path and moves it over path.
bool ReplaceFile(const char* path, const unsigned char* bytes, size_t count)
{
    if (path[0] == '\0')
        return false;
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; a settings file is ordinarily readable.
    const bool written = fchmod(fd, 0644) == 0 && WriteFully(fd, bytes, count) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (written && closed && std::rename(temp.c_str(), path) == 0)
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
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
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
