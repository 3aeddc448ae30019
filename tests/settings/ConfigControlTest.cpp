#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CConfigControl.h"
#include "ChildProcess.h"
#include "DataFolder.h"
#include "SettingsFixture.h"

namespace fs = std::filesystem;

namespace {

const SetupData kDefaults {44100, 500, 1};
const std::vector<unsigned char> kDefaultImage {0x44, 0xAC, 0, 0, 0xF4, 0x01, 0, 0, 0x01, 0, 0, 0};
const std::string kCannotOpen =
    "GENE01000007 ファイルが開けませんでした。ファイルリストを絶対パスで記述してみてください。\n"
    "あるいは、出力フォルダや作業フォルダの設定などを確認してください。";
const std::string kShortData = "GENE0100000A データが大きすぎます。";

class ConfigControlTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Two missing levels above the data folder, as on a first run.
        SetEnv("XDG_CONFIG_HOME", (m_root / "cfg/sub").string());
    }

    // What the main window does at start-up: folder, file path, then the binding.
    std::string SettingsPath()
    {
        char path[MAX_PATH];
        GetDataFolder(path);
        AppendPathName(path, "setup_vlm.ini");
        return path;
    }

    fs::path Folder() const { return m_root / "cfg/sub/vlm"; }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& [text, type] : m_messages) {
            EXPECT_EQ(type, MB_SYSTEMMODAL);
            texts.push_back(text);
        }
        return texts;
    }

    // Garbage first, so that the test sees what the constructor puts in.
    SetupData m_setup {-7, -7, -7};
};

TEST_F(ConfigControlTest, LoadsWhatTheFileHoldsAndRewritesTwelveBytes)
{
    struct Case {
        const char* name;
        std::optional<Bytes> file; // nullopt: neither folder nor file
        SetupData loaded;
        bool shortMessage;
        Bytes saved;
    };
    const Case cases[] = {
        {"first run", std::nullopt, kDefaults, false, kDefaultImage},
        {"empty file", Bytes {}, kDefaults, true, kDefaultImage},
        {"4 bytes", Bytes {0x80, 0xBB, 0, 0}, {48000, 500, 1}, true,
         Bytes {0x80, 0xBB, 0, 0, 0xF4, 0x01, 0, 0, 0x01, 0, 0, 0}},
        // The low bytes of nInterval come from the file, the high ones stay.
        {"6 bytes", Bytes {0x80, 0xBB, 0, 0, 0xC8, 0x00}, {48000, 200, 1}, true,
         Bytes {0x80, 0xBB, 0, 0, 0xC8, 0, 0, 0, 0x01, 0, 0, 0}},
        {"12 bytes", Bytes {0x80, 0xBB, 0, 0, 0xC8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {48000, 200, -1}, false,
         Bytes {0x80, 0xBB, 0, 0, 0xC8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"20 bytes", Bytes {0x80, 0xBB, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9, 9, 9, 9, 9},
         {48000, 1000, -1}, false, Bytes {0x80, 0xBB, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "cfg");
        m_messages.clear();
        if (c.file) {
            fs::create_directories(Folder());
            WriteBytes(Folder() / "setup_vlm.ini", *c.file);
        }
        const std::string path = SettingsPath();
        ASSERT_EQ(path, (Folder() / "setup_vlm.ini").string());
        {
            m_setup = {-7, -7, -7};
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            EXPECT_EQ(config.m_nSize, 12);
            EXPECT_EQ(m_setup, c.loaded);
            EXPECT_EQ(Texts(), c.shortMessage ? std::vector<std::string> {kShortData} : std::vector<std::string> {});
            if (!c.file) {
                EXPECT_FALSE(fs::exists(path)) << "nothing is written before the save";
            }
        }
        EXPECT_EQ(ReadBytes(path), c.saved);
        EXPECT_EQ(m_messages.size(), c.shortMessage ? 1u : 0u) << "the save reports nothing";
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), {}), 1) << "no temporary file is left";
    }
}

// The file image of a record: three little-endian 32-bit integers.
std::vector<unsigned char> Image(const SetupData& d)
{
    std::vector<unsigned char> bytes;
    for (const std::int32_t field : {d.nSampleRate, d.nInterval, d.nStep}) {
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(field) >> (8 * b)));
    }
    return bytes;
}

TEST_F(ConfigControlTest, DamagedFieldsTakeTheirDefaultsOneByOne)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        SetupData file;
        SetupData loaded;
    };
    const Case cases[] = {
        {{48000, 100, -1}, {48000, 100, -1}},
        {{44100, 1000, 1}, {44100, 1000, 1}},
        {{0, 200, -1}, {44100, 200, -1}},
        {{22050, 200, -1}, {44100, 200, -1}},
        {{-44100, 200, -1}, {44100, 200, -1}},
        {{48000, 0, -1}, {48000, 500, -1}},
        {{48000, 99, -1}, {48000, 500, -1}},
        {{48000, 1001, -1}, {48000, 500, -1}},
        {{48000, -200, -1}, {48000, 500, -1}},
        {{48000, 200, 100}, {48000, 200, 1}},
        {{48000, 200, 0}, {48000, 200, 1}},
        {{48000, 200, -2}, {48000, 200, 1}},
        {{48000, 200, kMax - 1}, {48000, 200, 1}},
        {{48000, 200, kMin}, {48000, 200, 1}},
        {{0, 0, 100}, kDefaults},
        {{kMax, kMax, kMax}, kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.file));
        fs::remove_all(m_root / "cfg");
        fs::create_directories(Folder());
        WriteBytes(Folder() / "setup_vlm.ini", Image(c.file));
        const std::string path = SettingsPath();
        {
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            EXPECT_EQ(m_setup, c.loaded);
        }
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(ReadBytes(path), Image(c.loaded)) << "written valid at exit";
    }
}

TEST_F(ConfigControlTest, ChangesInMemoryReachTheFileOnlyAtDestruction)
{
    const std::string path = SettingsPath();
    auto config = std::make_unique<CConfigControl>(path.c_str(), &m_setup, &kDefaults);
    m_setup.nInterval = 1000;
    m_setup.nStep = -1;
    EXPECT_FALSE(fs::exists(path));
    config.reset();
    EXPECT_EQ(ReadBytes(path), (Bytes {0x44, 0xAC, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ConfigControlTest, UnusableFileOrFolderGivesDefaultsAndFailsTheSave)
{
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& folder);
        fs::path leftIntact; // relative to the folder's parent
    };
    const Case cases[] = {
        {"a file named vlm", [](const fs::path& folder) {
             fs::create_directories(folder.parent_path());
             WriteBytes(folder, {7});
         }, "vlm"},
        {"a folder named setup_vlm.ini", [](const fs::path& folder) {
             fs::create_directories(folder / "setup_vlm.ini");
         }, "vlm/setup_vlm.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "cfg");
        m_messages.clear();
        c.prepare(Folder());
        const std::string path = SettingsPath();
        {
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            EXPECT_EQ(m_setup, kDefaults);
            EXPECT_TRUE(m_messages.empty());
        }
        EXPECT_EQ(Texts(), std::vector<std::string> {kCannotOpen});
        EXPECT_TRUE(fs::exists(Folder().parent_path() / c.leftIntact));
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder().parent_path()), {}), 1)
            << "no temporary file is left";
    }
}

// The save goes where a plain write of the path would: into a file that
// cannot be read but may be written, and through a dangling link.
TEST_F(ConfigControlTest, UnreadableFileGivesDefaultsAndTheSaveGoesWhereAWriteWould)
{
    struct Case {
        const char* name;
        void (*prepare)(const std::string& path);
        const char* written; // relative to the folder; nullptr: the save fails
        fs::perms mode;      // of the written file
    };
    const Case cases[] = {
        {"no read permission", [](const std::string& path) {
             WriteBytes(path, {0x80, 0xBB, 0, 0, 0xC8, 0, 0, 0, 0x01, 0, 0, 0});
             chmod(path.c_str(), 0200);
         }, "setup_vlm.ini", fs::perms::owner_write},
        {"dangling link", [](const std::string& path) { fs::create_symlink("missing", path); }, "missing",
         fs::perms(0644)},
        {"link to itself", [](const std::string& path) { fs::create_symlink("setup_vlm.ini", path); }, nullptr,
         fs::perms::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "cfg");
        m_messages.clear();
        const std::string path = SettingsPath();
        c.prepare(path);
        // As root every file is readable: the case runs as a plain user.
        const int nStatus = RunUnprivileged(m_root, [&] {
            {
                CConfigControl config(path.c_str(), &m_setup, &kDefaults);
                EXPECT_EQ(m_setup, kDefaults);
                EXPECT_TRUE(m_messages.empty());
            }
            if (c.written) {
                const fs::path file = Folder() / c.written;
                EXPECT_TRUE(m_messages.empty());
                EXPECT_EQ(fs::is_symlink(path), std::string(c.written) != "setup_vlm.ini");
                EXPECT_EQ(fs::status(file).permissions(), c.mode);
                fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
                EXPECT_EQ(ReadBytes(file), kDefaultImage);
            } else {
                EXPECT_EQ(Texts(), std::vector<std::string> {kCannotOpen});
                EXPECT_TRUE(fs::is_symlink(path)) << "left alone";
            }
            return ::testing::Test::HasFailure() ? 1 : 0;
        }, 10);
        EXPECT_EQ(nStatus, 0);
    }
}

TEST_F(ConfigControlTest, SaveKeepsTheModeOfTheFileItReplaces)
{
    const std::string path = SettingsPath();
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664), fs::perms(0200)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        WriteBytes(path, kDefaultImage);
        fs::permissions(path, mode);
        {
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            m_setup.nInterval = 1000;
        }
        EXPECT_EQ(fs::status(path).permissions(), mode);
        fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(ReadBytes(path), Image({44100, 1000, 1}));
    }
    fs::remove(path);
    { CConfigControl config(path.c_str(), &m_setup, &kDefaults); }
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644)) << "a first save";
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), {}), 1) << "no temporary file is left";
}

TEST_F(ConfigControlTest, SaveReportsAndLeavesAFileThatMayNotBeWritten)
{
    const std::string path = SettingsPath();
    const Bytes kFile {0x80, 0xBB, 0, 0, 0xC8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    WriteBytes(path, kFile);
    fs::permissions(path, fs::perms(0444));
    // As root every file is writable: the case runs as a plain user.
    const int nStatus = RunUnprivileged(m_root, [&] {
        {
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            EXPECT_EQ(m_setup, (SetupData {48000, 200, -1}));
            m_setup.nStep = 1;
        }
        EXPECT_EQ(Texts(), std::vector<std::string> {kCannotOpen});
        EXPECT_EQ(ReadBytes(path), kFile);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), {}), 1) << "no temporary file is left";
        return ::testing::Test::HasFailure() ? 1 : 0;
    }, 10);
    EXPECT_EQ(nStatus, 0);
}

TEST_F(ConfigControlTest, SaveFollowsLinksAndWritesWhereTheyPoint)
{
    struct Case {
        const char* name;
        fs::path target;                 // the real file, relative to the root
        std::vector<fs::path> links;     // each link's content, the settings file's first
    };
    const Case cases[] = {
        {"relative link", "cfg/sub/vlm/real/settings", {"real/settings"}},
        {"absolute link", "elsewhere/settings", {"ABS"}},
        {"chain of links", "elsewhere/settings", {"hop", "ABS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "cfg");
        fs::remove_all(m_root / "elsewhere");
        m_messages.clear();
        const std::string path = SettingsPath();
        const fs::path target = m_root / c.target;
        fs::create_directories(target.parent_path());
        WriteBytes(target, kDefaultImage);
        fs::permissions(target, fs::perms(0600));
        fs::path link = path;
        for (const fs::path& content : c.links) {
            const fs::path resolved = content == "ABS" ? target : content;
            fs::create_symlink(resolved, link);
            link = Folder() / resolved;
        }
        {
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            m_setup.nStep = -1;
        }
        EXPECT_TRUE(m_messages.empty());
        EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
        EXPECT_EQ(ReadBytes(target), Image({44100, 500, -1}));
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
        EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1)
            << "the temporary file was beside the target, and is gone";
    }
}

// The kernel follows at most 40 links: a chain that long loads, so it must
// save too, and one more link is refused by both.
TEST_F(ConfigControlTest, ChainsOfLinksAreSavedExactlyWhenTheyLoad)
{
    for (const int nLinks : {39, 40, 41}) {
        SCOPED_TRACE(std::to_string(nLinks) + " links");
        fs::remove_all(m_root / "cfg");
        fs::create_directories(Folder());
        m_messages.clear();
        const fs::path target = Folder() / "real";
        WriteBytes(target, Image({48000, 200, 1}));
        fs::path next = target;
        for (int i = nLinks; i > 1; --i) {
            const fs::path link = Folder() / ("hop" + std::to_string(i));
            fs::create_symlink(next.filename(), link);
            next = link;
        }
        const std::string path = SettingsPath();
        fs::create_symlink(next.filename(), path);
        const bool bFollowed = nLinks <= 40;
        {
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            EXPECT_EQ(m_setup.nSampleRate, bFollowed ? 48000 : 44100) << "loaded only through a chain open() follows";
            m_setup.nStep = -1;
        }
        EXPECT_EQ(ReadBytes(target), Image({48000, 200, bFollowed ? -1 : 1}));
        EXPECT_EQ(Texts(), bFollowed ? std::vector<std::string> {} : std::vector<std::string> {kCannotOpen});
    }
}

TEST_F(ConfigControlTest, AFifoInThePlaceOfTheFileCountsAsAbsentAndNeverHangs)
{
    const std::string path = SettingsPath();
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // Nothing ever writes to the FIFO: a blocking open would wait for good,
    // so the child's alarm bounds it.
    const int nStatus = RunInChild([&] {
        EXPECT_EQ(FileExists(path.c_str()), 0);
        {
            CConfigControl config(path.c_str(), &m_setup, &kDefaults);
            EXPECT_EQ(m_setup, kDefaults);
            EXPECT_TRUE(m_messages.empty());
        }
        EXPECT_EQ(Texts(), std::vector<std::string> {kCannotOpen}) << "the save leaves it alone";
        EXPECT_TRUE(fs::is_fifo(path));
        return ::testing::Test::HasFailure() ? 1 : 0;
    }, 10);
    EXPECT_EQ(nStatus, 0) << "-1: the child hung and its alarm ended it";
}

TEST_F(ConfigControlTest, PathTooLongForTheBufferCountsAsUnopenable)
{
    const std::string path = (m_root / std::string(MAX_PATH, 'p')).string();
    {
        CConfigControl config(path.c_str(), &m_setup, &kDefaults);
        EXPECT_STREQ(config.m_szPath, "");
        EXPECT_EQ(m_setup, kDefaults);
    }
    EXPECT_EQ(Texts(), std::vector<std::string> {kCannotOpen});
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), {}), 0);
}

TEST_F(ConfigControlTest, LoadOfAMissingFileReportsAndLeavesTheRecord)
{
    const std::string path = SettingsPath();
    CConfigControl config(path.c_str(), &m_setup, &kDefaults);
    SetupData record {1, 2, 3};
    EXPECT_EQ(config.Load((Folder() / "missing").c_str(), &record, 12), FALSE);
    EXPECT_EQ(record, (SetupData {1, 2, 3}));
    EXPECT_EQ(Texts(), std::vector<std::string> {kCannotOpen});
    m_messages.clear();
}

} // namespace
