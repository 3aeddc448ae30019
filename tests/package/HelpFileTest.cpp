// Where the help window finds its file, wherever the program was started from:
// beside the program, then the copy installed with it, in the install layout of
// this build, then the start-up directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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

TEST_F(HelpFileTest, BesideTheProgramFirstThenTheInstalledCopyThenTheStartUpDirectory)
{
    struct Case {
        bool bBeside;
        bool bInstalled;
        bool bInWork;
        const char* expected; // "beside", "installed", "work" or "" for none
    };
    const Case cases[] = {
        {false, false, false, ""},       {false, false, true, "work"},     {false, true, false, "installed"},
        {false, true, true, "installed"}, {true, false, true, "beside"},   {true, true, true, "beside"},
    };
    for (const Case& c : cases) {
        const std::map<std::string, fs::path> files = {
            {"beside", m_programDir / "Velmora.chm"}, {"installed", m_installed}, {"work", m_work / "Velmora.chm"}};
        for (const auto& [name, file] : files)
            fs::remove(file);
        if (c.bBeside)
            Put(files.at("beside"));
        if (c.bInstalled)
            Put(files.at("installed"));
        if (c.bInWork)
            Put(files.at("work"));
        const std::string expected = c.expected[0] == '\0' ? std::string() : files.at(c.expected).string();
        EXPECT_EQ(Find(m_work), expected)
            << "beside: " << c.bBeside << ", installed: " << c.bInstalled << ", in work: " << c.bInWork;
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
