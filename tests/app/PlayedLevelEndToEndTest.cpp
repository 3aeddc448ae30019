// The real program on the test display and sound server: the level a result
// records is the level the sink received, also where the attack ramp is longer
// than the tone phase and where the slider moved just before the stop. Each
// case prints what was recorded and what was played.
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

struct Case {
    const char* name;
    int nInterval;     // ms
    int nRow;          // ear × 10 + band
    bool bAutomatic;
    bool bSliderTop;   // the slider at the top before the start
    int nPlayMs;       // from the start to the stop, or to the slider's move
    int nPageUps;      // slider moves just before the stop, 0.2 s before it
    const char* flag;  // below_range when the burst judged was set at the slider's bottom
};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Click(const std::string& window, QPoint point)
{
    return "xdotool mousemove --window " + window + " " + std::to_string(point.x()) + " " +
           std::to_string(point.y()) + " click 1";
}

std::string Keys(const std::string& window, const std::string& keys)
{
    return "xdotool windowfocus --sync " + window + " key --delay 30 " + keys;
}

// The centre of the slider's handle at position 0: a click there moves nothing.
QPoint HandleCentre(QSlider* slider)
{
    slider->setValue(0);
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = 0;
    option.sliderValue = 0;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    return slider->geometry().topLeft() + handle.center();
}

// The value of a named column in the row that begins with prefix, waiting for the file.
std::string SessionField(const std::filesystem::path& folder, const std::string& prefix, const std::string& column)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::istringstream in(ReadText(entry.path()));
            std::vector<std::string> names;
            for (std::string line; std::getline(in, line);) {
                if (line.empty() || line[0] == '#')
                    continue;
                std::vector<std::string> fields;
                std::istringstream row(line);
                for (std::string field; std::getline(row, field, ',');)
                    fields.push_back(field);
                if (names.empty()) {
                    names = fields;
                    continue;
                }
                const auto at = std::find(names.begin(), names.end(), column) - names.begin();
                if (line.rfind(prefix, 0) == 0 && static_cast<std::size_t>(at) < fields.size())
                    return fields[static_cast<std::size_t>(at)];
            }
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return {};
}

// The loudest sample of each burst on the channel, in dBFS.
std::vector<double> BurstPeaks(const std::vector<double>& samples, int nRate)
{
    std::vector<double> peaks;
    for (const Burst& burst : FindBursts(samples, nRate, -100.0, 0.02)) {
        double dPeak = 0.0;
        for (std::size_t i = burst.begin; i < burst.end; ++i)
            dPeak = std::max(dPeak, std::fabs(samples[i]));
        peaks.push_back(20.0 * std::log10(dPeak / 32767.0));
    }
    return peaks;
}

class PlayedLevelEndToEndTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PlayedLevelEndToEndTest, TheRecordedLevelIsTheLoudestBurstTheSinkReceived)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    const Case& c = GetParam();
    char pattern[] = "/tmp/velmora-level-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const char* rate = std::getenv("VELMORA_TEST_SINK_RATE");
    WriteSettings(root / "config", rate != nullptr ? std::atoi(rate) : 44100, c.nInterval);

    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const ChannelControlIds& ids = CHANNEL_CONTROL_IDS[c.nRow];
    const QPoint button = probe.GetDlgItem(c.bAutomatic ? ids.nAutoButton : ids.nManualButton)->geometry().center();
    const QPoint handle = HandleCentre(qobject_cast<QSlider*>(probe.GetDlgItem(ids.nSlider)));

    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    const auto captureStart = Clock::now();
    CProgram program({{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow("ヴェルモラ");
    ASSERT_FALSE(window.empty());
    if (c.bSliderTop) {
        RunCommand(Click(window, handle));
        RunCommand(Keys(window, "End"));
    }
    // An idle null sink works in 2 s blocks; let the recorder settle first.
    std::this_thread::sleep_until(captureStart + milliseconds(2000));
    RunCommand(Click(window, button));
    std::this_thread::sleep_for(milliseconds(c.nPlayMs));
    if (c.nPageUps > 0) {
        RunCommand(Click(window, handle));
        std::string keys;
        for (int i = 0; i < c.nPageUps; ++i)
            keys += " Prior";
        RunCommand(Keys(window, keys));
        std::this_thread::sleep_for(milliseconds(200));
    }
    RunCommand(Click(window, button));
    std::this_thread::sleep_for(milliseconds(1000));
    const std::vector<std::int16_t> samples = capture.Stop();

    const std::string ear = c.nRow < 10 ? "left" : "right";
    const std::string prefix = ear + "," + std::to_string(BAND_FREQUENCIES[c.nRow % 10]) + ",";
    const std::filesystem::path folder = root / "data" / "vlm" / "results";
    const std::string level = SessionField(folder, prefix, "level_dbfs");
    const std::string slider = SessionField(folder, prefix, "slider_dbfs");
    const std::string flag = SessionField(folder, prefix, "flag");
    RunCommand(Keys(window, "Escape"));
    EXPECT_TRUE(program.EndsWithin(milliseconds(3000)));
    std::filesystem::remove_all(root);

    ASSERT_FALSE(level.empty()) << "no result recorded";
    const std::vector<double> peaks = BurstPeaks(ChannelOf(samples, c.nRow < 10 ? 0 : 1), capture.SampleRate());
    ASSERT_FALSE(peaks.empty()) << "nothing reached the sink";
    const double dPlayed = *std::max_element(peaks.begin(), peaks.end());
    std::printf("%s: recorded %s dBFS %s (slider %s), played %.1f dBFS (loudest of %zu bursts)\n", c.name,
                level.c_str(), flag.c_str(), slider.c_str(), dPlayed, peaks.size());
    // Below the slider's range too, as played. The sink's loudest sample is the
    // engine's peak truncated: up to one step lower, which near −70 dBFS is more than 0.5 dB.
    const double dOneStep = 20.0 * std::log10(std::pow(10.0, dPlayed / 20.0) + 1.0 / 32767.0) - dPlayed;
    EXPECT_NEAR(std::stod(level), dPlayed, std::max(0.5, dOneStep + 0.05));
    EXPECT_EQ(flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(
    IssueCases, PlayedLevelEndToEndTest,
    ::testing::Values(Case{"manual_125Hz_100ms_top", 100, 0, false, true, 1500, 0, "ok"},
                      Case{"manual_250Hz_100ms_top", 100, 1, false, true, 1500, 0, "ok"},
                      Case{"manual_500Hz_100ms_top", 100, 2, false, true, 1500, 0, "ok"},
                      Case{"manual_1000Hz_100ms_top", 100, 3, false, true, 1500, 0, "ok"},
                      Case{"auto_up_right_1000Hz_100ms_2800ms", 100, 13, true, false, 2800, 0, "ok"},
                      Case{"manual_1000Hz_100ms_bottom", 100, 3, false, false, 1500, 0, "below_range"},
                      Case{"manual_1000Hz_500ms_bottom_paged_up", 500, 3, false, false, 1800, 5, "below_range"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });
