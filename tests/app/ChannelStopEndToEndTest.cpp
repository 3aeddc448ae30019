// The real program on the test display and sound server: once the guided
// window has been opened and closed, a channel's tone still starts, and its
// second press silences the sink within 200 ms, even in the middle of a burst.
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CDialog.h"
#include "CMonitorCapture.h"
#include "CProgram.h"
#include "Resources.h"
#include "SignalAnalysis.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kLeft1000Hz = 3;
constexpr double kSilentWithinMs = 200.0;

} // namespace

TEST(ChannelStopEndToEndTest, AfterTheGuidedWindowTheSecondPressSilencesTheSinkWithin200Ms)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    char pattern[] = "/tmp/velmora-channel-stop-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const char* rate = std::getenv("VELMORA_TEST_SINK_RATE");
    WriteSettings(root / "config", rate != nullptr ? std::atoi(rate) : 44100, 500);
    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const QPoint manual = probe.GetDlgItem(CHANNEL_CONTROL_IDS[kLeft1000Hz].nManualButton)->geometry().center();

    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    const auto captureStart = Clock::now();
    CProgram program({{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}},
                     {"--guided"});
    ASSERT_TRUE(program.Started());
    const std::string guided = FindWindow("ガイド付き測定");
    ASSERT_FALSE(guided.empty());
    RunCommand("xdotool windowfocus --sync " + guided + " key Escape");
    const std::string window = FindWindow("ヴェルモラ");
    ASSERT_FALSE(window.empty());
    const std::string click = "xdotool mousemove --window " + window + " " + std::to_string(manual.x()) + " " +
                              std::to_string(manual.y()) + " click 1";
    // An idle null sink works in 2 s blocks; let the recorder settle first.
    std::this_thread::sleep_until(captureStart + milliseconds(2000));
    RunCommand(click);
    const auto pressed = Clock::now();
    // Bursts of 500 ms every 1.5 s: 1.75 s in, the second one sounds.
    std::this_thread::sleep_until(pressed + milliseconds(1750));
    // Frames recorded before the press played before it, so this errs on the strict side.
    const std::size_t nStopFrame = capture.Recorded(0).size() / 2;
    RunCommand(click);
    std::this_thread::sleep_for(milliseconds(2500));
    const std::vector<std::int16_t> samples = capture.Stop();
    RunCommand("xdotool windowfocus --sync " + window + " key Escape");
    EXPECT_TRUE(program.EndsWithin(milliseconds(3000)));
    std::filesystem::remove_all(root);

    const int nRate = capture.SampleRate();
    const std::vector<double> left = ChannelOf(samples, 0);
    const std::vector<Burst> bursts = FindBursts(left, nRate, -80.0, 0.1);
    ASSERT_GE(bursts.size(), 2u) << "the channel's tone did not play";
    const Burst& last = bursts.back();
    ASSERT_LT(last.begin, nStopFrame) << "a burst began after the stop";
    EXPECT_GT(last.end, nStopFrame) << "the stop came between bursts; the timing of this test is off";
    const double dSilentAfterMs = (static_cast<double>(last.end) - static_cast<double>(nStopFrame)) * 1000.0 / nRate;
    std::printf("sink silent %.0f ms after the stop was pressed\n", dSilentAfterMs);
    EXPECT_LT(dSilentAfterMs, kSilentWithinMs);
    EXPECT_TRUE(IsSilent(ChannelOf(samples, 1)));
}
