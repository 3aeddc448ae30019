#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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
    std::filesystem::path firstFile;
    ASSERT_TRUE(store.Save(first, firstFile)) << "creates the folder on the way";
    EXPECT_EQ(firstFile, store.m_folder / "20261216T101500Z.csv");
    first.Record({EAR_RIGHT, 1000, -33.0, EMethod::Manual, EFlag::Ok, 1797416300});
    ASSERT_TRUE(store.Save(first, firstFile)) << "rewrites the same file";
    EXPECT_EQ(firstFile, store.m_folder / "20261216T101500Z.csv");
    // Started later but named earlier: the list goes by the session's start.
    CResultSession second({1797502500, 44100, 500, "out"});
    std::filesystem::path secondFile = store.m_folder / "00000000T000000Z.csv";
    ASSERT_TRUE(store.Save(second, secondFile));
    std::ofstream(store.m_folder / "20200101T000000Z.csv") << "not, a session\n";
    std::ofstream(store.m_folder / "notes.txt") << "ignored\n";

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(store.m_folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"00000000T000000Z.csv", "20200101T000000Z.csv",
                                               "20261216T101500Z.csv", "notes.txt"}))
        << "no temporary file left behind";

    const std::vector<HistoryEntry> history = store.List();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].path.filename(), "00000000T000000Z.csv") << "newest first";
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
    std::filesystem::path file;
    EXPECT_FALSE(blocked.Save(session, file));
    EXPECT_TRUE(file.empty());
    EXPECT_TRUE(blocked.List().empty());
    EXPECT_FALSE(CSessionStore(std::filesystem::path()).Save(session, file)) << "no folder at all";
}

// Each writer is a process of its own, as two programs would be.
TEST_F(SessionStoreTest, TwoProgramsStartedInTheSameSecondKeepTheirOwnFiles)
{
    const std::filesystem::path folder = m_root / "results";
    constexpr int kWriters = 4;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const CSessionStore store(folder);
            CResultSession session({1797416100, 44100, 500, "out " + std::to_string(w)});
            std::filesystem::path file;
            bool bSaved = true;
            for (int n = 0; n < 30; ++n) {
                session.Record({EAR_LEFT, TEST_FREQUENCIES[n % 10], -0.6 * n, EMethod::Manual, EFlag::Ok, 1797416200});
                bSaved = store.Save(session, file) && bSaved;
            }
            _exit(bSaved ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "every save succeeded";
    }

    const std::vector<HistoryEntry> history = CSessionStore(folder).List();
    ASSERT_EQ(history.size(), static_cast<std::size_t>(kWriters)) << "no file lost";
    std::set<std::string> outputs;
    for (const HistoryEntry& entry : history) {
        ASSERT_TRUE(entry.read.session) << entry.read.error;
        EXPECT_EQ(entry.read.session->m_results.size(), 10u) << entry.path;
        outputs.insert(entry.read.session->m_info.soundOutput);
    }
    EXPECT_EQ(outputs.size(), static_cast<std::size_t>(kWriters)) << "each file is its own session's";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), kWriters) << "no temporary file left";
}

TEST_F(SessionStoreTest, AFileOverOneMebibyteIsListedAsUnreadableWithoutBeingRead)
{
    const CSessionStore store(m_root);
    CResultSession session({1797416100, 44100, 500, "out"});
    std::filesystem::path file;
    ASSERT_TRUE(store.Save(session, file));
    // A valid session padded with a comment line to just the limit, and to 2 MiB.
    const std::string text = SessionToCsv(session);
    const auto padded = [&](std::size_t nBytes) {
        return "# " + std::string(nBytes - text.size() - 3, 'x') + "\n" + text;
    };
    std::ofstream(m_root / "at-limit.csv") << padded(CSessionStore::MAX_FILE_BYTES);
    std::ofstream(m_root / "large.csv") << padded(2 * CSessionStore::MAX_FILE_BYTES);

    std::map<std::string, CsvReadResult> read;
    for (HistoryEntry& entry : store.List())
        read.emplace(entry.path.filename().string(), std::move(entry.read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read["at-limit.csv"].session) << read["at-limit.csv"].error;
    EXPECT_FALSE(read["large.csv"].session);
    EXPECT_NE(read["large.csv"].error.find("1 MiB"), std::string::npos);
    EXPECT_FALSE(CSessionStore::Load(m_root / "large.csv").session) << "nor read when loaded by name";
}
