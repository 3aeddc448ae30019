// The periods between tone bursts as a listener gets them: the real program on
// the test display and sound server, manual on the left 8000 Hz channel at an
// interval of 100 ms, recorded from the sink's monitor for 100 bursts. Every
// burst is the same samples, so the distance between the first audible samples
// of two bursts is their period, to the sample. bench_timing.sh runs it at
// 44100 and 48000 Hz with both cores busy.
#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CDialog.h"
#include "CMonitorCapture.h"
#include "CProgram.h"
#include "Resources.h"
#include "SignalAnalysis.h"

namespace {

constexpr int kInterval = 100;
constexpr int kBursts = 100;
constexpr int kLeft8000Hz = 7;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!CMonitorCapture::Available() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs DISPLAY and VELMORA_TEST_SINK (run bench/timing/bench_timing.sh)\n");
        return 2;
    }
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::filesystem::path home = pattern;
    CMonitorCapture capture;
    const int rate = capture.SampleRate();
    WriteSettings(home, rate, kInterval);
    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const QPoint button = probe.GetDlgItem(CHANNEL_CONTROL_IDS[kLeft8000Hz].nManualButton)->geometry().center();

    if (!capture.Start())
        return 1;
    const auto captureStart = std::chrono::steady_clock::now();
    CProgram program({{"XDG_CONFIG_HOME", home.string()}, {"XDG_DATA_HOME", (home / "data").string()}});
    const std::string window = FindWindow("ヴェルモラ");
    if (window.empty())
        return 1;
    const std::string click = "xdotool mousemove --window " + window + " " + std::to_string(button.x()) + " " +
                              std::to_string(button.y()) + " click 1";
    std::this_thread::sleep_until(captureStart + std::chrono::seconds(2));
    RunCommand(click);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kInterval * kBursts + 200));
    RunCommand(click);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<double> left = ChannelOf(capture.Stop(), 0);
    RunCommand("xdotool windowfocus " + window + " key Escape");
    program.EndsWithin(std::chrono::milliseconds(3000));
    std::filesystem::remove_all(home);

    const std::vector<Burst> bursts = FindBursts(left, rate, -80.0, 0.02);
    std::vector<std::size_t> onsets;
    for (const Burst& burst : bursts)
        onsets.push_back(FirstSound(left, burst.begin, static_cast<std::size_t>(rate) / 20));
    const long nominal = 3L * kInterval * rate / 1000;
    long worst = 0;
    int exact = 0;
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        const long deviation = static_cast<long>(onsets[i] - onsets[i - 1]) - nominal;
        worst = std::max(worst, std::labs(deviation));
        exact += std::labs(deviation) <= 1 ? 1 : 0;
    }
    const std::size_t periods = onsets.empty() ? 0 : onsets.size() - 1;
    std::printf("rate %d Hz: %zu bursts, %zu periods, %d within one sample of %ld, worst deviation %ld samples "
                "(%.2f ms)\n",
                rate, bursts.size(), periods, exact, nominal, worst, 1000.0 * static_cast<double>(worst) / rate);
    return periods >= static_cast<std::size_t>(kBursts - 1) && exact == static_cast<int>(periods) ? 0 : 3;
}
