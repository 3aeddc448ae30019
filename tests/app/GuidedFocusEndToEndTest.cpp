// The real program on the test display and sound server, with a profile under
// which the guided search's first tone is loud enough to ask about: once the
// question is answered, a Space pressed wherever the keys now go answers in the
// guided window. The program goes on, and the guided window has the focus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "CMonitorCapture.h"
#include "CProfileStore.h"
#include "CProgram.h"
#include "CSinkListener.h"
#include "GuidedRun.h"
#include "SoundOutputState.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Every tone of the set-up is heard, however quiet.
const CSinkListener::Thresholds LISTENER = {{{0, 1000}, -120.0}, {{1, 1000}, -120.0}};
// −30 dBFS, the search's first tone, is then 85 dB HL.
constexpr double kOffset = 115.0;

std::string FocusedWindow()
{
    const std::string id = RunCommand("xdotool getwindowfocus 2>/dev/null");
    return id.substr(0, id.find('\n'));
}

} // namespace

TEST(GuidedFocusEndToEndTest, SpaceAfterTheLoudToneQuestionAnswersInTheGuidedWindow)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    const std::string sink = std::getenv("VELMORA_TEST_SINK");
    RunCommand("pactl set-sink-volume " + sink + " 100% && pactl set-sink-mute " + sink + " 0");
    const SoundOutputState output = QuerySoundOutput();
    ASSERT_EQ(output.nVolumePercent, 100);
    char pattern[] = "/tmp/velmora-guided-focus-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const char* rate = std::getenv("VELMORA_TEST_SINK_RATE");
    WriteSettings(root / "config", rate != nullptr ? std::atoi(rate) : 44100, 500);
    CalibrationProfile profile;
    profile.name = "大きい出力";
    profile.soundOutput = output.sName;
    profile.nVolumePercent = output.nVolumePercent;
    profile.createdAt = "2026-12-01T10:00:00+09:00";
    for (int nFrequency : {125, 250, 500, 1000, 2000, 3000, 4000, 8000, 12000, 16000})
        profile.offsets[nFrequency] = kOffset;
    const CProfileStore store(root / "data" / "vlm" / "profiles");
    ASSERT_TRUE(store.Save(profile, store.NewPathFor(profile.name)));
    const QPoint choice = ScreeningChoice();
    std::mt19937 rng(29);

    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    // The set-up tones play at 40 dB HL, −75 dBFS under this profile.
    CSinkListener listener(capture, LISTENER, -1.0, -80.0);
    CProgram program({{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}},
                     {"--guided"});
    ASSERT_TRUE(program.Started());
    const std::string guided = FindWindow("ガイド付き測定");
    ASSERT_FALSE(guided.empty());
    Press(guided, "Return");
    ASSERT_TRUE(listener.WaitForHeardTone(seconds(15))) << "no tone on the volume set-up page";
    Press(guided, "Return");
    ASSERT_TRUE(AnswerEarCheckAndStartScreening(guided, listener, rng, choice));

    const std::string question = FindWindow("大きな音");
    ASSERT_FALSE(question.empty()) << "the loud-tone question did not come";
    Press(question, "Return");
    std::this_thread::sleep_for(milliseconds(300));
    // Where a person's Space goes: to whatever window has the keys now.
    RunCommand("xdotool key space");
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_FALSE(program.EndsWithin(milliseconds(500)));
    EXPECT_TRUE(program.Started()) << "Space ended the program";
    EXPECT_FALSE(FindWindow("ヴェルモラ").empty());
    EXPECT_EQ(FocusedWindow(), guided);
    capture.Stop();
    std::filesystem::remove_all(root);
}
