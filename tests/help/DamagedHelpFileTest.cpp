// Damaged copies of the built help file: libchm crashes on some of them, and
// none of that may reach the program.
#include <QWidget>
#include <gtest/gtest.h>

#include <chm_lib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CChmFile.h"
#include "CHelpViewer.h"
#include "MessageBox.h"

namespace {

using Bytes = std::vector<char>;

Bytes ReadHelpFile()
{
    std::ifstream in(VELMORA_HELP_FILE, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The signal that kills a process reading path with libchm directly, 0 when it lives.
int SignalOfARawRead(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const int nSignal : {SIGSEGV, SIGFPE, SIGBUS, SIGILL})
            std::signal(nSignal, SIG_DFL);
        if (chmFile* raw = chm_open(path.c_str())) {
            chmUnitInfo info {};
            unsigned char page[4096];
            if (chm_resolve_object(raw, "/index.htm", &info) == CHM_RESOLVE_SUCCESS)
                chm_retrieve_object(raw, &info, page, 0, sizeof page);
            chm_close(raw);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

class DamagedHelpFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxPresenter([this](const std::string& text, UINT) { m_messages.push_back(text); });
        m_caller = std::make_unique<QWidget>();
        m_original = ReadHelpFile();
        ASSERT_GT(m_original.size(), 0x2300U) << VELMORA_HELP_FILE;
        m_path = std::filesystem::temp_directory_path() / ("velmora-damaged-" + std::to_string(getpid()) + ".chm");
    }

    void TearDown() override
    {
        m_caller.reset();
        SetMessageBoxPresenter(nullptr);
        std::filesystem::remove(m_path);
    }

    // Opens the damaged copy as the Help button does; true when it showed the index.
    bool OpenAsTheHelpButtonDoes(const Bytes& bytes)
    {
        WriteFile(m_path, bytes);
        m_messages.clear();
        QWidget* viewer = HtmlHelpA(m_caller.get(), m_path.c_str(), HH_DISPLAY_TOPIC,
                                    reinterpret_cast<DWORD_PTR>("index.htm"));
        if (viewer == nullptr)
            return false;
        delete viewer;
        return true;
    }

    std::unique_ptr<QWidget> m_caller;
    std::vector<std::string> m_messages;
    Bytes m_original;
    std::string m_path;
};

constexpr const char* kControlData = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr const char* kResetTable = "::DataSpace/Storage/MSCompressed/Transform/"
                                    "{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

// Where an object of the undamaged file's uncompressed section lies in the file,
// so that the cases follow the file when its pages change.
size_t FileOffsetOf(const Bytes& bytes, const char* szObject)
{
    chmFile* raw = chm_open(VELMORA_HELP_FILE);
    chmUnitInfo info {};
    const bool found = raw != nullptr && chm_resolve_object(raw, szObject, &info) == CHM_RESOLVE_SUCCESS;
    if (raw != nullptr)
        chm_close(raw);
    if (!found || info.space != CHM_UNCOMPRESSED)
        return 0;
    std::uint64_t nContent = 0; // the header's offset of the content, little-endian
    for (int b = 7; b >= 0; --b)
        nContent = nContent << 8 | static_cast<unsigned char>(bytes[0x58 + static_cast<size_t>(b)]);
    return static_cast<size_t>(nContent + info.start);
}

struct Damage {
    const char* szWhat;
    const char* szObject; // the offset is within this object; null: within the file
    size_t nOffset;
    Bytes replacement;
    int nRawSignal; // how libchm itself ends on it, 0 when it is not known to crash
};

TEST_F(DamagedHelpFileTest, CraftedDamageShowsTheMessageAndNoWindow)
{
    // In the file as built today, the first two are the bytes at 0x2224 and 0x221d.
    const Damage damages[] = {
        {"LZX window size 0", kControlData, 0x10, {'\0'}, SIGFPE},
        {"LZX control data version 0xff02", kControlData, 0x09, {'\xff'}, SIGSEGV},
        {"LZX control data version 0", kControlData, 0x08, {'\0'}, SIGSEGV},
        {"LZX windows per reset 0", kControlData, 0x14, {'\0'}, SIGFPE},
        {"LZX reset table block length 0", kResetTable, 0x20, {'\0', '\0'}, SIGFPE},
        {"directory block length 0", nullptr, 0x88, {'\0', '\0', '\0', '\0'}, 0},
        {"directory far beyond the file", nullptr, 0x4c, {'\x7f', '\x7f', '\x7f', '\x7f'}, 0},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.szWhat);
        const size_t nBase = damage.szObject != nullptr ? FileOffsetOf(m_original, damage.szObject) : 0;
        ASSERT_TRUE(damage.szObject == nullptr || nBase > 0) << "no " << damage.szObject;
        Bytes bytes = m_original;
        std::copy(damage.replacement.begin(), damage.replacement.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(nBase + damage.nOffset));
        WriteFile(m_path, bytes);
        if (damage.nRawSignal != 0) {
            EXPECT_EQ(SignalOfARawRead(m_path), damage.nRawSignal) << "the damage is in place";
        }
        EXPECT_FALSE(OpenAsTheHelpButtonDoes(bytes));
        ASSERT_EQ(m_messages.size(), 1U);
        EXPECT_EQ(m_messages[0], "ヘルプファイルを開けませんでした。ファイルが壊れている可能性があります。");
    }
    // The last cut takes away the end of the compressed pages. Some hundred bytes
    // at the very end can be slack of the last block that no page needs (with
    // today's pages, a cut of up to 128 bytes still reads every page whole).
    for (const size_t nLength : {size_t {0}, size_t {0x60}, size_t {0x2220}, m_original.size() - 1024}) {
        SCOPED_TRACE("cut to " + std::to_string(nLength) + " bytes");
        const Bytes cut(m_original.begin(), m_original.begin() + static_cast<std::ptrdiff_t>(nLength));
        EXPECT_FALSE(OpenAsTheHelpButtonDoes(cut));
        EXPECT_EQ(m_messages.size(), 1U);
    }
    EXPECT_TRUE(m_caller->findChildren<CHelpViewer*>().isEmpty());
    EXPECT_TRUE(OpenAsTheHelpButtonDoes(m_original)) << "the undamaged file still opens";
    EXPECT_TRUE(m_messages.empty());
}

// Random damage of one to four bytes, the same every run, half of it around the
// LZX control data and reset table, where libchm divides by the file's numbers.
// The test process lives through all of it.
TEST_F(DamagedHelpFileTest, SeededMutationsNeverCrashTheProgram)
{
    constexpr int kMutations = 250;
    const std::string lzxc = "LZXC";
    const auto found = std::search(m_original.begin(), m_original.end(), lzxc.begin(), lzxc.end());
    ASSERT_NE(found, m_original.end());
    const auto nLzxc = static_cast<size_t>(found - m_original.begin());
    std::mt19937 random(19);
    std::uniform_int_distribution<size_t> anywhere(0, m_original.size() - 1);
    std::uniform_int_distribution<size_t> nearLzx(nLzxc - 0x20, std::min(nLzxc + 0x100, m_original.size() - 1));
    std::bernoulli_distribution inLzx(0.5);
    const auto offset = [&](std::mt19937& r) { return inLzx(r) ? nearLzx(r) : anywhere(r); };
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> value(0, 255);
    int nRefused = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMutations; ++i) {
        Bytes bytes = m_original;
        for (int n = count(random); n > 0; --n)
            bytes[offset(random)] = static_cast<char>(value(random));
        WriteFile(m_path, bytes);
        const CChmFile file(m_path.c_str());
        std::vector<char> page;
        if (!file.IsOpen() || !file.Read("/index.htm", page))
            ++nRefused;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d of %d damaged copies refused in %.1f s\n", nRefused, kMutations, seconds);
    EXPECT_GT(nRefused, 0) << "the mutations reach the file's structure";
}

} // namespace
