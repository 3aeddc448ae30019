// The real program on the test display, closed when its settings file cannot
// be written: the failure's box must really appear, and wait for the person.
#include <QtGlobal>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "CProgram.h"

namespace {

using std::chrono::milliseconds;

// A visible window of the program titled exactly as its message boxes are.
std::string FindMessageBox()
{
    return FindWindow("^Velmora$");
}

} // namespace

TEST(SettingsSaveFailureEndToEndTest, TheBoxAppearsBeforeTheProgramEndsAndWaitsForOk)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs DISPLAY";
    char pattern[] = "/tmp/velmora-savefail-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path configHome = pattern;
    // A folder in the settings file's place: read as absent, refused at the save.
    std::filesystem::create_directories(configHome / "vlm" / "setup_vlm.ini");

    CProgram program({{"XDG_CONFIG_HOME", configHome.string()}, {"XDG_DATA_HOME", (configHome / "data").string()}});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    RunCommand("xdotool windowfocus " + window + " key Escape");

    const std::string box = FindMessageBox();
    ASSERT_FALSE(box.empty()) << "no message box on screen";
    EXPECT_EQ(RunCommand("xdotool search --onlyvisible --name 'ヴェルモラ' 2>/dev/null | head -1"), window + "\n")
        << "the box comes before the window goes";
    EXPECT_FALSE(program.EndsWithin(milliseconds(1500))) << "the program waits for the person";
    EXPECT_EQ(FindMessageBox(), box) << "the box stays";

    RunCommand("xdotool windowfocus " + box + " key Return");
    EXPECT_TRUE(program.EndsWithin(milliseconds(5000))) << program.Stacks();
    std::filesystem::remove_all(configHome);
}
