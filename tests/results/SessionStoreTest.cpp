#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "CSessionStore.h"

namespace {

class SessionStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-results-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

TEST_F(SessionStoreTest, FolderFollowsXdgDataHomeAndIgnoresEmptyOrRelativeValues)
{
    setenv("HOME", "/home/someone", 1);
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"/data/me", "/data/me/vlm/results"},
        {"", "/home/someone/.local/share/vlm/results"},
        {"relative/dir", "/home/someone/.local/share/vlm/results"},
        {nullptr, "/home/someone/.local/share/vlm/results"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("XDG_DATA_HOME", c.value, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(CSessionStore::DefaultFolder(), std::filesystem::path(c.expected));
    }
}

TEST_F(SessionStoreTest, SavesByStartTimeAndListsEveryFileUnreadableOnesMarked)
{
    const CSessionStore store(m_root / "vlm" / "results");
    CResultSession first({1797416100, 44100, 500, "out"});
    first.Record({EAR_LEFT, 1000, -30.0, EMethod::Manual, EFlag::Ok, 1797416200});
    ASSERT_TRUE(store.Save(first)) << "creates the folder on the way";
    first.Record({EAR_RIGHT, 1000, -33.0, EMethod::Manual, EFlag::Ok, 1797416300});
    ASSERT_TRUE(store.Save(first)) << "rewrites the same file";
    CResultSession second({1797502500, 44100, 500, "out"});
    ASSERT_TRUE(store.Save(second));
    std::ofstream(store.m_folder / "20200101T000000Z.csv") << "not, a session\n";
    std::ofstream(store.m_folder / "notes.txt") << "ignored\n";

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(store.m_folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"20200101T000000Z.csv", "20261216T101500Z.csv",
                                               "20261217T101500Z.csv", "notes.txt"}))
        << "no temporary file left behind";

    const std::vector<HistoryEntry> history = store.List();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].path.filename(), "20261217T101500Z.csv") << "newest first";
    ASSERT_TRUE(history[1].read.session);
    EXPECT_EQ(history[1].read.session->m_results.size(), 2u);
    EXPECT_FALSE(history[2].read.session);
    EXPECT_FALSE(history[2].read.error.empty());
}

TEST_F(SessionStoreTest, AFolderThatCannotBeMadeFailsAndKeepsNothingHalfWritten)
{
    std::ofstream(m_root / "blocker") << "a file where the folder should go\n";
    const CSessionStore blocked(m_root / "blocker" / "results");
    const CResultSession session({1797416100, 44100, 500, "out"});
    EXPECT_FALSE(blocked.Save(session));
    EXPECT_TRUE(blocked.List().empty());
    EXPECT_FALSE(CSessionStore(std::filesystem::path()).Save(session)) << "no folder at all";
}
