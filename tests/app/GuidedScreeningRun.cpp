#include "GuidedScreeningRun.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "CGuidedDlg.h"
#include "CGuidedSetupPage.h"
#include "CMonitorCapture.h"
#include "CProgram.h"
#include "SessionCsv.h"
#include "SoundOutputState.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A 健診 test of four thresholds, the retest and any masked searches takes a few minutes.
constexpr auto SEARCH_LIMIT = seconds(300);

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Press(const std::string& window, const std::string& key)
{
    RunCommand("xdotool windowfocus --sync " + window + " key " + key);
}

// A person takes a moment between hearing and pressing.
void React(std::mt19937& rng)
{
    std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(250, 400)(rng)));
}

// Where a person clicks the choice 健診 in the guided window: the same window laid out off screen.
QPoint ScreeningChoice()
{
    CGuidedDlg probe(nullptr, nullptr, [] { return std::string(); });
    probe.m_pPages->setCurrentWidget(probe.m_pSetup);
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.show();
    const QAbstractButton* choice = probe.m_pSetup->m_pSets->button(static_cast<int>(EFrequencySet::Screening));
    // On its label: the button is as wide as its box, but only the circle and the label take a click.
    return choice->mapTo(&probe, QPoint(choice->sizeHint().width() / 2, choice->height() / 2));
}

// The session file's text once it is complete; empty while it is not.
std::string CompleteSession(const std::filesystem::path& folder,
                            const std::function<bool(const CResultSession&)>& isComplete)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".csv")
            continue;
        const std::string text = ReadText(entry.path());
        const CsvReadResult read = SessionFromCsv(text);
        if (read.session && isComplete(*read.session))
            return text;
    }
    return {};
}

void PrintTones(const std::vector<CSinkListener::Tone>& tones)
{
    std::printf("tones at the sink (ear Hz: peak dBFS, heard, from–to s):\n");
    for (const CSinkListener::Tone& tone : tones)
        std::printf(" %s%d:%.1f%s %.2f–%.2f\n", tone.nEar == 0 ? "L" : "R", tone.nFrequency, tone.dPeakDbfs,
                    tone.bHeard ? "+" : "-", tone.dBeginSeconds, tone.dEndSeconds);
    std::printf("\n");
}

} // namespace

std::size_t GuidedCount(const CResultSession& session)
{
    std::size_t nCount = 0;
    for (const ResultRecord& record : session.m_results)
        nCount += record.method == EMethod::Guided ? 1 : 0;
    return nCount;
}

double HeaderNumber(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find("\n# " + name + ": ");
    if (at == std::string::npos)
        return std::nan("");
    std::string value = text.substr(at + name.size() + 5, text.find('\n', at + 1) - at - name.size() - 5);
    if (const std::size_t colon = value.find(':'); colon != std::string::npos)
        value = value.substr(colon + 1);
    return std::strtod(value.c_str(), nullptr);
}

void TakeGuidedScreening(const CSinkListener::Thresholds& listenerThresholds, double dAttenuationDb,
                         const std::function<bool(const CResultSession&)>& isComplete, GuidedScreeningRun& run)
{
    // At 100 % the monitor carries the program's own samples.
    const std::string sink = std::getenv("VELMORA_TEST_SINK");
    RunCommand("pactl set-sink-volume " + sink + " 100% && pactl set-sink-mute " + sink + " 0");
    const SoundOutputState output = QuerySoundOutput();
    ASSERT_EQ(output.nVolumePercent, 100);
    ASSERT_FALSE(output.bMuted);
    char pattern[] = "/tmp/velmora-guided-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const char* rate = std::getenv("VELMORA_TEST_SINK_RATE");
    WriteSettings(root / "config", rate != nullptr ? std::atoi(rate) : 44100, 500);
    const QPoint choice = ScreeningChoice();
    std::mt19937 rng(17);

    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    CSinkListener listener(capture, listenerThresholds, dAttenuationDb);
    const auto started = Clock::now();
    CProgram program({{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}},
                     {"--guided"});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow("ガイド付き測定");
    ASSERT_FALSE(window.empty());

    Press(window, "Return");
    std::optional<CSinkListener::Tone> tone = listener.WaitForHeardTone(seconds(15));
    ASSERT_TRUE(tone) << "no tone on the volume set-up page";
    React(rng);
    Press(window, "Return");
    for (int i = 0; i < 2; ++i) {
        tone = listener.WaitForHeardTone(seconds(15));
        ASSERT_TRUE(tone) << "no tone in the ear check";
        React(rng);
        Press(window, tone->nEar == 0 ? "Left" : "Right");
    }
    RunCommand("xdotool mousemove --window " + window + " " + std::to_string(choice.x()) + " " +
               std::to_string(choice.y()) + " click 1");
    Press(window, "Return");

    const std::filesystem::path folder = root / "data" / "vlm" / "results";
    const auto searchStarted = Clock::now();
    std::string& text = run.text;
    while ((text = CompleteSession(folder, isComplete)).empty() && Clock::now() - searchStarted < SEARCH_LIMIT) {
        if (listener.WaitForHeardTone(milliseconds(200))) {
            React(rng);
            Press(window, "space");
        }
    }
    run.dSearchSeconds = std::chrono::duration<double>(Clock::now() - searchStarted).count();
    Press(window, "Return");
    const std::string main = FindWindow("ヴェルモラ");
    Press(main, "Escape");
    EXPECT_TRUE(program.EndsWithin(milliseconds(5000)));
    // Sounds still under way at the end, the masking noise among them, end in
    // the recording too.
    while (listener.WaitForHeardTone(milliseconds(500))) {
    }
    std::printf("search %.0f s, whole test %.0f s\n", run.dSearchSeconds,
                std::chrono::duration<double>(Clock::now() - started).count());
    PrintTones(listener.Tones());
    std::filesystem::remove_all(root);

    run.tones = listener.Tones();
}
