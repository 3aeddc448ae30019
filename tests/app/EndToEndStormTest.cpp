// The real program on the test display and sound server after a storm of a
// thousand random clicks on its channel buttons at interval 100 ms: no message
// box, a press still gives a full tone, and Escape still ends it at once.
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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

constexpr int kClicks = 1000;
// Left, 8000 Hz: its 46 ms ramps leave a plateau within a 100 ms tone. At
// 1000 Hz and below the ramp outlasts the tone, whose attack is then cut off
// by the release, as designed.
constexpr int kToneRow = 7;

// A button of the window as the same template lays it out on this display,
// with how it looks under each caption it can have.
struct ButtonLook {
    QRect rect;
    QImage stop;
    QImage idle;
};

struct Layout {
    std::vector<ButtonLook> manual;
    std::vector<ButtonLook> automatic;
    std::vector<QRect> sliders;
};

Layout ProbeLayout()
{
    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const auto look = [&probe](int nId, const char* caption) {
        auto* button = qobject_cast<QPushButton*>(probe.GetDlgItem(nId));
        return ButtonLook{button->geometry(), RenderButton(button, "停止"), RenderButton(button, caption)};
    };
    Layout layout;
    for (const ChannelControlIds& ids : CHANNEL_CONTROL_IDS) {
        layout.manual.push_back(look(ids.nManualButton, "手動"));
        layout.automatic.push_back(look(ids.nAutoButton, "自動"));
        layout.sliders.push_back(probe.GetDlgItem(ids.nSlider)->geometry());
    }
    return layout;
}

std::string ClickAt(const std::string& window, const QPoint& point)
{
    return "mousemove --window " + window + " " + std::to_string(point.x()) + " " + std::to_string(point.y()) +
           " click --delay 0 1\n";
}

// Runs xdotool commands, one a line, as one chain.
void Xdotool(std::string commands)
{
    std::replace(commands.begin(), commands.end(), '\n', ' ');
    RunCommand("xdotool " + commands);
}

// The slider is clicked right of its thumb (which takes the focus) and sent to its end.
std::string SliderToTop(const std::string& window, const QRect& slider)
{
    return ClickAt(window, QPoint(slider.right() - 3, slider.center().y())) + "key End\n";
}

// xdotool commands for the storm: random buttons, 20–60 ms apart; after some
// automatic starts the slider goes to its top, so that sweep ends by itself.
std::string StormScript(const std::string& window, const Layout& layout, std::mt19937& random)
{
    std::string script = "windowfocus " + window + "\n";
    std::uniform_int_distribution<int> row(0, CHANNEL_COUNT - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> pause(20, 60);
    for (int i = 0; i < kClicks; ++i) {
        const int nRow = row(random);
        const bool bAuto = percent(random) < 50;
        script += ClickAt(window, (bAuto ? layout.automatic : layout.manual)[nRow].rect.center());
        if (bAuto && percent(random) < 30)
            script += SliderToTop(window, layout.sliders[nRow]);
        char sleep[32];
        std::snprintf(sleep, sizeof(sleep), "sleep 0.%03d\n", pause(random));
        script += sleep;
    }
    return script;
}

// The buttons that read 停止 in a photograph of the window.
std::vector<const ButtonLook*> StopButtons(const std::string& window, const Layout& layout,
                                           const std::filesystem::path& shotPath)
{
    RunCommand("import -window " + window + " " + shotPath.string());
    const QImage shot(QString::fromStdString(shotPath.string()));
    std::vector<const ButtonLook*> stops;
    for (const auto* buttons : {&layout.manual, &layout.automatic}) {
        for (const ButtonLook& button : *buttons) {
            const QImage part = shot.copy(button.rect);
            if (part.size() == button.stop.size() &&
                CaptionDifference(part, button.stop) < CaptionDifference(part, button.idle))
                stops.push_back(&button);
        }
    }
    return stops;
}

std::uint32_t StormSeed()
{
    if (const char* seed = std::getenv("VELMORA_STORM_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    return std::random_device{}();
}

std::filesystem::path MakeTempDir(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
}

// Whole bursts of the recorded left ear with a full-level plateau at 8000 Hz, none on the right.
int FullToneBursts(const std::vector<std::int16_t>& samples, int rate)
{
    const std::vector<double> left = ChannelOf(samples, 0);
    EXPECT_TRUE(IsSilent(ChannelOf(samples, 1))) << "the right ear sounded";
    int nFull = 0;
    for (const Burst& burst : FindBursts(left, rate, -20.0)) {
        if (burst.begin == 0 || burst.end >= left.size())
            continue;
        const std::size_t nThird = (burst.end - burst.begin) / 3;
        const std::vector<double> plateau(left.begin() + static_cast<long>(burst.begin + nThird),
                                          left.begin() + static_cast<long>(burst.end - nThird));
        const double dMs = 1000.0 * static_cast<double>(burst.end - burst.begin) / rate;
        const double dLevel = SineLevelDbfs(plateau);
        const double dFrequency = EstimateFrequency(plateau, rate);
        std::printf("burst at %.0f ms: %.1f ms, %.2f dBFS, %.1f Hz\n", 1000.0 * burst.begin / rate, dMs, dLevel,
                    dFrequency);
        nFull += dMs >= 60.0 && dLevel > -0.5 && std::abs(dFrequency - 8000.0) < 5.0 ? 1 : 0;
    }
    return nFull;
}

} // namespace

TEST(EndToEndStormTest, ThousandClicksThenAFullToneAndAQuickExit)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    const std::uint32_t seed = StormSeed();
    SCOPED_TRACE("storm seed " + std::to_string(seed) + " (VELMORA_STORM_SEED repeats it)");
    std::mt19937 random(seed);
    const std::filesystem::path artifacts = VELMORA_ARTIFACT_DIR;
    const std::filesystem::path configHome = MakeTempDir("velmora-storm-config");
    const std::filesystem::path dataHome = MakeTempDir("velmora-storm-data");
    ASSERT_FALSE(configHome.empty());
    ASSERT_FALSE(dataHome.empty());
    WriteSettings(configHome, 44100, 100);
    // What the program writes back at exit: 44100 Hz, 100 ms, upwards.
    const std::vector<unsigned char> settings{0x44, 0xAC, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0};
    const Layout layout = ProbeLayout();

    CProgram program({{"XDG_CONFIG_HOME", configHome.string()}, {"XDG_DATA_HOME", dataHome.string()}});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    const std::filesystem::path script = artifacts / ("storm_" + std::to_string(seed) + ".xdo");
    std::ofstream(script) << StormScript(window, layout, random);
    const auto stormStart = Clock::now();
    RunCommand("xdotool " + script.string());
    std::printf("storm of %d clicks took %.1f s\n", kClicks,
                std::chrono::duration<double>(Clock::now() - stormStart).count());

    // A box of the program's own would be a second visible window.
    std::this_thread::sleep_for(milliseconds(500));
    const std::string windows = RunCommand("xdotool search --onlyvisible --pid " + std::to_string(program.Pid()) +
                                           " 2>/dev/null");
    EXPECT_EQ(windows, window + "\n") << "windows besides the main one: "
                                      << RunCommand("for w in " + windows + "; do xdotool getwindowname $w; done");

    // Whatever still presents is stopped; a sweep may end by itself meanwhile.
    const std::filesystem::path shot = artifacts / ("storm_" + std::to_string(seed) + ".png");
    std::vector<const ButtonLook*> stops = StopButtons(window, layout, shot);
    for (int nTry = 0; nTry < 3 && !stops.empty(); ++nTry) {
        EXPECT_EQ(stops.size(), 1u) << "more than one button reads 停止";
        Xdotool(ClickAt(window, stops.front()->rect.center()));
        std::this_thread::sleep_for(milliseconds(400));
        stops = StopButtons(window, layout, shot);
    }
    EXPECT_TRUE(stops.empty()) << "a button still reads 停止";

    // A fresh press at full level.
    Xdotool("windowfocus " + window + "\n" + SliderToTop(window, layout.sliders[kToneRow]));
    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    // An idle null sink works in 2 s blocks; let the recorder settle first.
    std::this_thread::sleep_for(milliseconds(2000));
    const std::string toneButton = ClickAt(window, layout.manual[kToneRow].rect.center());
    Xdotool(toneButton);
    std::this_thread::sleep_for(milliseconds(1600));
    Xdotool(toneButton);
    std::this_thread::sleep_for(milliseconds(500));
    const std::vector<std::int16_t> samples = capture.Stop();
    std::ofstream(artifacts / ("storm_" + std::to_string(seed) + "_tone.raw"), std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(samples[0])));
    const int nFull = FullToneBursts(samples, capture.SampleRate());
    EXPECT_GE(nFull, 2) << "expected whole full-level bursts after the storm; stacks:\n" << program.Stacks();

    RunCommand("xdotool windowfocus " + window + " key Escape");
    const bool bEnded = program.EndsWithin(milliseconds(3000));
    if (!bEnded && program.Pid() < 0) {
        ADD_FAILURE() << "the program ended with an error status";
    } else if (!bEnded) {
        const std::string stacks = program.Stacks();
        std::ofstream(artifacts / ("storm_" + std::to_string(seed) + "_stacks.txt")) << stacks;
        ADD_FAILURE() << "Escape did not end the program within 3 s; its threads:\n" << stacks;
    } else {
        std::ifstream file(configHome / "vlm" / "setup_vlm.ini", std::ios::binary);
        EXPECT_EQ(std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {}), settings);
    }
    std::filesystem::remove_all(configHome);
    std::filesystem::remove_all(dataHome);
}
