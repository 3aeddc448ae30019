#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "DataFolder.h"
#include "SettingsFixture.h"

namespace fs = std::filesystem;

namespace {

class DataFolderTest : public SettingsFixture {
protected:
    std::string DataFolder()
    {
        char buffer[MAX_PATH];
        std::memset(buffer, 'x', sizeof buffer);
        GetDataFolder(buffer);
        return buffer;
    }
};

TEST_F(DataFolderTest, FolderComesFromTheEnvironmentAndIsCreatedWithItsParents)
{
    struct Case {
        const char* name;
        std::optional<std::string> xdg; // relative to the test root when it starts with "@"
        std::optional<std::string> home;
        std::string expected; // relative to the test root; empty: no folder
    };
    const Case cases[] = {
        {"xdg set", "@/a/b", "@/h", "/a/b/vlm"},
        {"xdg ends in separator", "@/a/", "@/h", "/a/vlm"},
        {"xdg unset", std::nullopt, "@/h", "/h/.config/vlm"},
        {"xdg empty", "", "@/h", "/h/.config/vlm"},
        {"xdg relative", "rel/cfg", "@/h", "/h/.config/vlm"},
        {"home ends in separator", std::nullopt, "@/h/", "/h/.config/vlm"},
        {"nothing usable", std::nullopt, std::nullopt, ""},
        {"home relative", "", "home", ""},
        {"xdg too long", "@/" + std::string(300, 'l'), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto resolve = [this](const std::optional<std::string>& v) -> std::optional<std::string> {
            if (v && !v->empty() && (*v)[0] == '@')
                return m_root.string() + v->substr(1);
            return v;
        };
        SetEnv("XDG_CONFIG_HOME", resolve(c.xdg));
        SetEnv("HOME", resolve(c.home));
        const std::string folder = DataFolder();
        if (c.expected.empty()) {
            EXPECT_EQ(folder, "");
        } else {
            EXPECT_EQ(folder, m_root.string() + c.expected);
            EXPECT_TRUE(fs::is_directory(folder));
        }
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "rel"));
}

TEST_F(DataFolderTest, AFileNamedLikeTheFolderIsLeftAlone)
{
    SetEnv("XDG_CONFIG_HOME", m_root.string());
    WriteBytes(m_root / "vlm", {1, 2, 3});
    EXPECT_EQ(DataFolder(), (m_root / "vlm").string());
    EXPECT_TRUE(fs::is_regular_file(m_root / "vlm"));
    EXPECT_EQ(ReadBytes(m_root / "vlm"), (Bytes {1, 2, 3}));
}

TEST_F(DataFolderTest, CreateFolderPathMakesEveryLevelAndIgnoresWhatExists)
{
    fs::create_directories(m_root / "p");
    CreateFolderPath((m_root / "p/q/r").c_str());
    EXPECT_TRUE(fs::is_directory(m_root / "p/q/r"));
    CreateFolderPath((m_root.string() + "/s/t/").c_str());
    EXPECT_TRUE(fs::is_directory(m_root / "s/t"));

    const fs::path before = fs::current_path();
    fs::current_path(m_root);
    CreateFolderPath("relative/folder");
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(m_root / "relative"));
}

TEST_F(DataFolderTest, AppendPathNameAddsOneSeparatorAndRefusesWhatDoesNotFit)
{
    struct Case {
        std::string base;
        std::string name;
        BOOL ok;
        std::string expected;
    };
    const std::string fits(MAX_PATH - 1 - 12, 'd'); // + "/" + 11 chars = 259
    const Case cases[] = {
        {"/", "Velmora.chm", TRUE, "/Velmora.chm"},
        {"/home/user", "Velmora.chm", TRUE, "/home/user/Velmora.chm"},
        {"/home/user/", "Velmora.chm", TRUE, "/home/user/Velmora.chm"},
        {"/" + fits, "Velmora.ch", TRUE, "/" + fits + "/Velmora.ch"},
        {"/" + fits, "Velmora.chm", FALSE, ""},
        {"", "Velmora.chm", FALSE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.size());
        char buffer[MAX_PATH + 8];
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.base.c_str());
        EXPECT_EQ(AppendPathName(buffer, c.name.c_str()), c.ok);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(buffer[MAX_PATH], '#') << "wrote past MAX_PATH bytes";
    }
}

TEST_F(DataFolderTest, FileExistsOnlyForReadableRegularFiles)
{
    WriteBytes(m_root / "file", {});
    fs::create_directory(m_root / "dir");
    EXPECT_EQ(FileExists((m_root / "file").c_str()), 1);
    EXPECT_EQ(FileExists((m_root / "dir").c_str()), 0);
    EXPECT_EQ(FileExists((m_root / "missing").c_str()), 0);
    EXPECT_EQ(FileExists(""), 0);
}

} // namespace
