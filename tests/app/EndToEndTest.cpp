// The real program on the test X display and sound server, used as a person
// would: click, listen, look, press Escape.
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CDialog.h"
#include "CMonitorCapture.h"
#include "CProgram.h"
#include "CaptionImages.h"
#include "Resources.h"
#include "SignalAnalysis.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

} // namespace

TEST(EndToEndTest, ManualToneOnTheLeftEarThenStopAndExit)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    char pattern[] = "/tmp/velmora-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path configHome = pattern;
    const std::filesystem::path artifacts = VELMORA_ARTIFACT_DIR;

    // The same template on the same display gives the program's own geometry.
    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    auto* button = qobject_cast<QPushButton*>(probe.GetDlgItem(CHANNEL_CONTROL_IDS[3].nManualButton));
    const QRect rect = button->geometry();
    const QImage stopImage = RenderButton(button, "停止");
    const QImage manualImage = RenderButton(button, "手動");

    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    const auto captureStart = Clock::now();
    CProgram program({{"XDG_CONFIG_HOME", configHome.string()}, {"XDG_DATA_HOME", (configHome / "data").string()}});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    const std::string click = "xdotool mousemove --window " + window + " " +
                              std::to_string(rect.center().x()) + " " + std::to_string(rect.center().y()) +
                              " click 1";
    // An idle null sink works in 2 s blocks; let the recorder settle first.
    std::this_thread::sleep_until(captureStart + std::chrono::milliseconds(2000));
    RunCommand(click);
    const auto tonesStart = Clock::now();

    std::this_thread::sleep_for(milliseconds(300));
    const std::filesystem::path windowShot = artifacts / "velmora_window_running.png";
    RunCommand("import -window " + window + " " + windowShot.string());
    RunCommand("import -window root " + (artifacts / "velmora_screenshot.png").string());
    const QImage shot = QImage(QString::fromStdString(windowShot.string())).copy(rect);
    ASSERT_EQ(shot.size(), stopImage.size());
    const double dStop = CaptionDifference(shot, stopImage);
    const double dManual = CaptionDifference(shot, manualImage);
    EXPECT_LT(dStop, dManual) << "the pressed button should read 停止";

    // Four cycles of 1.5 s; stop while the tone is off.
    std::this_thread::sleep_until(tonesStart + milliseconds(5500));
    RunCommand(click);
    std::this_thread::sleep_for(milliseconds(2000));
    const std::vector<std::int16_t> samples = capture.Stop();

    RunCommand("xdotool windowfocus " + window + " key Escape");
    EXPECT_TRUE(program.EndsWithin(milliseconds(2000)));
    std::ifstream file(configHome / "vlm" / "setup_vlm.ini", std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x44, 0xAC, 0, 0, 0xF4, 0x01, 0, 0, 0x01, 0, 0, 0}));
    std::filesystem::remove_all(configHome);

    const int rate = capture.SampleRate();
    const std::vector<double> left = ChannelOf(samples, 0);
    const std::vector<double> right = ChannelOf(samples, 1);
    EXPECT_TRUE(IsSilent(right));
    // A dropout of a loaded machine (sanitizer builds) must not split a burst:
    // gaps are the engine test's business, cadence and level are this one's.
    const std::vector<Burst> bursts = FindBursts(left, rate, -80.0, 0.1);
    ASSERT_EQ(bursts.size(), 4u) << "one burst per cycle, none after the stop";
    const double rampLength = std::trunc((std::log(20000.0 / 1000.0) / std::log(2.0) + 1.0) * (rate * 20.0 / 1000.0));
    std::vector<RampStarts> ramps;
    for (const Burst& burst : bursts) {
        const std::vector<double> part(left.begin() + static_cast<long>(burst.begin),
                                       left.begin() + static_cast<long>(burst.end));
        EXPECT_NEAR(EstimateFrequency(part, rate), 1000.0, 1.0);
        ramps.push_back(FindRampStarts(left, burst, rate, rampLength));
        ASSERT_TRUE(ramps.back().valid);
        EXPECT_NEAR(ramps.back().plateauDbfs, -60.0, 0.3);
    }
    // Every burst, the first included, lasts one interval; every burst is the
    // same samples, so their first audible samples lie exactly one cycle apart.
    const double msPerSample = 1000.0 / rate;
    for (std::size_t i = 0; i < ramps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((ramps[i].release - ramps[i].attack) * msPerSample, 500.0, 2.0);
        if (i > 0) {
            const std::size_t onset = FirstSound(left, bursts[i].begin, static_cast<std::size_t>(rate) / 2);
            const std::size_t previous = FirstSound(left, bursts[i - 1].begin, static_cast<std::size_t>(rate) / 2);
            EXPECT_EQ(onset - previous, static_cast<std::size_t>(3 * 500 * rate / 1000)) << "period in samples";
        }
    }
}
