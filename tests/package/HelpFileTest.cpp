// Where the help window finds its file: the start-up directory first, then the
// copy installed with the program, in the install layout of this build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "HelpFile.h"

namespace fs = std::filesystem;

namespace {

class HelpFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-helpfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_work = m_root / "work";
        m_programDir = m_root / "prefix" / VELMORA_INSTALL_BINDIR;
        m_installed = m_root / "prefix" / VELMORA_INSTALL_DATADIR / "velmora" / "Velmora.chm";
        fs::create_directories(m_work);
        fs::create_directories(m_programDir);
        fs::create_directories(m_installed.parent_path());
    }

    void TearDown() override { fs::remove_all(m_root); }

    static void Put(const fs::path& file) { std::ofstream(file) << "ITSF"; }

    std::string Find(const fs::path& currentDir)
    {
        char szPath[MAX_PATH] = "left over";
        const BOOL bFound = FindHelpFile(currentDir.c_str(), m_programDir.c_str(), szPath);
        EXPECT_EQ(bFound == TRUE, szPath[0] != '\0') << szPath;
        return szPath;
    }

    fs::path m_root;
    fs::path m_work;
    fs::path m_programDir;
    fs::path m_installed;
};

TEST_F(HelpFileTest, StartUpDirectoryFirstThenTheInstalledCopy)
{
    struct Case {
        bool bInWork;
        bool bInstalled;
        const char* expected; // "work", "installed" or "" for none
    };
    const Case cases[] = {
        {false, false, ""},
        {true, false, "work"},
        {false, true, "installed"},
        {true, true, "work"},
    };
    for (const Case& c : cases) {
        fs::remove(m_work / "Velmora.chm");
        fs::remove(m_installed);
        if (c.bInWork)
            Put(m_work / "Velmora.chm");
        if (c.bInstalled)
            Put(m_installed);
        const std::string expected = std::string(c.expected) == "work"        ? (m_work / "Velmora.chm").string()
                                     : std::string(c.expected) == "installed" ? m_installed.string()
                                                                              : std::string();
        EXPECT_EQ(Find(m_work), expected) << "in work: " << c.bInWork << ", installed: " << c.bInstalled;
    }
}

TEST_F(HelpFileTest, AStartUpDirectoryTooLongForAPathStillFindsTheInstalledCopy)
{
    Put(m_installed);
    const std::string longDir = "/" + std::string(MAX_PATH - 5, 'd');
    EXPECT_EQ(Find(longDir), m_installed.string());
    fs::remove(m_installed);
    EXPECT_EQ(Find(longDir), "");
}

TEST_F(HelpFileTest, NoStartUpDirectoryStillFindsTheInstalledCopy)
{
    Put(m_installed);
    EXPECT_EQ(Find(""), m_installed.string());
}

TEST_F(HelpFileTest, AFolderOfTheFilesNameIsNoHelpFile)
{
    fs::create_directory(m_work / "Velmora.chm");
    Put(m_installed);
    EXPECT_EQ(Find(m_work), m_installed.string());
}

} // namespace
