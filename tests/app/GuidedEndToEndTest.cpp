// The real program's guided test on the test display and sound server, taken
// by a listener who hears only the sink: it answers the ear check by the
// channel that carries the tone and presses Space for every tone at or above
// its own thresholds. The session file then holds those thresholds, found a
// step above them at most, with no false alarm and a consistent retest.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "CMonitorCapture.h"
#include "CProgram.h"
#include "CSinkListener.h"
#include "GuidedRun.h"
#include "SessionCsv.h"
#include "SoundOutputState.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// dBFS at the sink, by (ear, Hz): 2–3 dB off the 5 dB steps the search plays,
// so that a level error of a dB or two would change what is heard.
const CSinkListener::Thresholds LISTENER = {
    {{1, 1000}, -38.0}, {{1, 4000}, -27.0}, {{0, 1000}, -43.0}, {{0, 4000}, -32.0}};
// The search reports the lowest step heard: at most one 5 dB step above, with room for rounding.
constexpr double MAX_ABOVE_DB = 5.5;
// A 健診 test of four thresholds and the retest takes about two minutes.
constexpr auto SEARCH_LIMIT = seconds(300);

} // namespace

TEST(GuidedEndToEndTest, AListenerOnTheSinkGetsItsThresholdsWithAnHonestVerdict)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    const SoundOutputState output = FullVolumeSink();
    ASSERT_EQ(output.nVolumePercent, 100);
    ASSERT_FALSE(output.bMuted);
    const std::filesystem::path root = ProgramRoot();
    ASSERT_FALSE(root.empty());
    const QPoint choice = ScreeningChoice();
    std::mt19937 rng(17);

    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    CSinkListener listener(capture, LISTENER);
    const auto started = Clock::now();
    CProgram program({{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}},
                     {"--guided"});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow("ガイド付き測定");
    ASSERT_FALSE(window.empty());

    WalkToScreening(listener, window, choice, rng);
    if (HasFatalFailure())
        return;
    const auto searchStarted = Clock::now();
    const std::string text = AnswerUntilRecorded(listener, window, root / "data" / "vlm" / "results", LISTENER.size(),
                                                 SEARCH_LIMIT, rng);
    const double dSearchSeconds = std::chrono::duration<double>(Clock::now() - searchStarted).count();
    Press(window, "Return");
    const std::string main = FindWindow("ヴェルモラ");
    Press(main, "Escape");
    EXPECT_TRUE(program.EndsWithin(milliseconds(5000)));
    std::printf("search %.0f s, whole test %.0f s\n", dSearchSeconds,
                std::chrono::duration<double>(Clock::now() - started).count());
    PrintTones(listener.Tones());
    std::filesystem::remove_all(root);

    // The set-up's first tone, right then left at −20 dBFS, reaches the sink at that level.
    const std::vector<CSinkListener::Tone>& tones = listener.Tones();
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones.front().nEar, 1);
    EXPECT_NEAR(tones.front().dPeakDbfs, -20.0, 0.5);
    // 健診: nothing but pure tones of 1000 and 4000 Hz.
    for (const CSinkListener::Tone& t : tones)
        EXPECT_NE(t.nFrequency, 0) << "a tone that is not 1000 or 4000 Hz at " << t.dBeginSeconds << " s";

    ASSERT_FALSE(text.empty()) << "the guided test did not record every threshold";
    std::printf("%s", text.c_str());
    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_EQ(GuidedCount(*read.session), LISTENER.size()) << "only 1000 and 4000 Hz, one row each";
    for (const auto& [key, dThreshold] : LISTENER) {
        const ResultRecord* row = GuidedRow(*read.session, key.first, key.second);
        ASSERT_NE(row, nullptr) << "ear " << key.first << ", " << key.second << " Hz";
        EXPECT_EQ(row->flag, EFlag::Ok);
        EXPECT_GE(row->dLevelDbfs, dThreshold) << "ear " << key.first << ", " << key.second << " Hz";
        EXPECT_LE(row->dLevelDbfs, dThreshold + MAX_ABOVE_DB) << "ear " << key.first << ", " << key.second << " Hz";
        // The level recorded is one the listener heard at the sink.
        EXPECT_TRUE(std::any_of(tones.begin(), tones.end(), [&](const CSinkListener::Tone& t) {
            return t.bHeard && t.nEar == key.first && t.nFrequency == key.second &&
                   std::fabs(t.dPeakDbfs - row->dLevelDbfs) <= 0.5;
        })) << "ear " << key.first << ", " << key.second << " Hz at " << row->dLevelDbfs << " dBFS";
    }
    // No microphone (the default source is the sink's monitor): the noise was not checked.
    EXPECT_EQ(text.find("guided_room_noise"), std::string::npos);
    // 信頼性: 良好: no false alarm, and the retest within 5 dB.
    EXPECT_EQ(HeaderNumber(text, "guided_false_alarms"), 0.0);
    // One trial in each ten is silent, and four thresholds take thirty trials at least.
    EXPECT_GE(HeaderNumber(text, "guided_catch_trials"), 3.0);
    EXPECT_NE(text.find("\n# guided_retest_1000_db: right:"), std::string::npos);
    EXPECT_LE(std::fabs(HeaderNumber(text, "guided_retest_1000_db")), 5.0);
    // The listener presses 250–400 ms after the sink has the tone.
    const double dMedianMs = HeaderNumber(text, "guided_median_response_ms");
    EXPECT_GE(dMedianMs, 250.0);
    EXPECT_LE(dMedianMs, 1500.0);
}
