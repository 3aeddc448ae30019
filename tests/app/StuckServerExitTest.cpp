// The real program on the test display, with a sound server of its own that
// stops (SIGSTOP) during a tone: Escape still ends the program within 2 s.
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "CDialog.h"
#include "CPrivateSoundServer.h"
#include "CProgram.h"
#include "Resources.h"

namespace {

using std::chrono::milliseconds;

constexpr int kRow1000HzLeft = 3;

} // namespace

TEST(StuckServerExitTest, EscapeEndsTheProgramWhileItsServerIsStopped)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || std::getenv("VELMORA_TEST_SINK") == nullptr)
        GTEST_SKIP() << "needs DISPLAY and the test's sound server set-up";
    CPrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    char pattern[] = "/tmp/velmora-stuck-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path configHome = pattern;

    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const QRect rect = probe.GetDlgItem(CHANNEL_CONTROL_IDS[kRow1000HzLeft].nManualButton)->geometry();
    CProgram program({{"XDG_CONFIG_HOME", configHome.string()},
                      {"XDG_DATA_HOME", (configHome / "data").string()},
                      {"PULSE_SERVER", server.Address()}});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    RunCommand("xdotool mousemove --window " + window + " " + std::to_string(rect.center().x()) + " " +
               std::to_string(rect.center().y()) + " click 1");
    std::this_thread::sleep_for(milliseconds(1000));

    server.Freeze();
    std::this_thread::sleep_for(milliseconds(200));
    RunCommand("xdotool windowfocus " + window + " key Escape");
    const auto escaped = std::chrono::steady_clock::now();
    const bool bEnded = program.EndsWithin(milliseconds(2000));
    EXPECT_TRUE(bEnded) << "its threads:\n" << (bEnded ? std::string() : program.Stacks());
    if (bEnded)
        std::printf("ended %lld ms after Escape\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - escaped).count()));
    server.Thaw();
    std::filesystem::remove_all(configHome);
}
