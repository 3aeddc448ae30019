// The real program's guided test on the test display and sound server, taken
// by a listener who hears only the sink, both channels of it: it answers the
// ear check by the channel that carries the tone and presses Space for every
// tone it hears. Its left ear hears nothing at 4000 Hz, but a left tone
// reaches its right ear 46 dB weaker: without masking the left 4000 Hz would
// be recorded at the right ear's shadow (−57 + 46 = −11 dBFS). The session
// file then holds the other thresholds, found a step above them at most, the
// left 4000 Hz masked and above the range, no false alarm and a consistent
// retest; the masking noise is in the right channel of the sink.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CMonitorCapture.h"
#include "GuidedScreeningRun.h"
#include "SessionCsv.h"

namespace {

constexpr double kAttenuationDb = 46.0;
constexpr double kDeadDbfs = 100.0;
// dBFS at the sink, by (ear, Hz): 2–3 dB off the 5 dB steps the search plays,
// so that a level error of a dB or two would change what is heard.
const CSinkListener::Thresholds LISTENER = {
    {{1, 1000}, -38.0}, {{1, 4000}, -57.0}, {{0, 1000}, -43.0}, {{0, 4000}, kDeadDbfs}};
// The search reports the lowest step heard: at most one 5 dB step above, with room for rounding.
constexpr double MAX_ABOVE_DB = 5.5;
// The band's correction at 4000 Hz: the noise plays this far above the masking.
constexpr double kNoiseAboveMaskingDb = 5.0;

const ResultRecord* GuidedRow(const CResultSession& session, int nEar, int nFrequency)
{
    const ResultRecord* record = session.Find(nEar, nFrequency);
    return record != nullptr && record->method == EMethod::Guided ? record : nullptr;
}

// Once the left 4000 Hz comes back from its masked search.
bool IsComplete(const CResultSession& session)
{
    const ResultRecord* dead = GuidedRow(session, EAR_LEFT, 4000);
    return GuidedCount(session) >= LISTENER.size() && dead != nullptr && !dead->PossibleShadow();
}

} // namespace

TEST(GuidedEndToEndTest, AListenerOnTheSinkGetsItsThresholdsWithAnHonestVerdict)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    GuidedScreeningRun run;
    ASSERT_NO_FATAL_FAILURE(TakeGuidedScreening(LISTENER, kAttenuationDb, IsComplete, run));

    // The set-up's first tone, right then left at −20 dBFS, reaches the sink at that level.
    const std::vector<CSinkListener::Tone>& tones = run.tones;
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones.front().nEar, 1);
    EXPECT_NEAR(tones.front().dPeakDbfs, -20.0, 0.5);

    const std::string& text = run.text;
    ASSERT_FALSE(text.empty()) << "the guided test did not record every threshold and the masked one";
    std::printf("%s", text.c_str());
    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    const CResultSession& session = *read.session;
    EXPECT_EQ(GuidedCount(session), LISTENER.size()) << "only 1000 and 4000 Hz, one row each";
    for (const auto& [key, dThreshold] : LISTENER) {
        if (dThreshold == kDeadDbfs)
            continue;
        const ResultRecord* row = GuidedRow(session, key.first, key.second);
        ASSERT_NE(row, nullptr) << "ear " << key.first << ", " << key.second << " Hz";
        EXPECT_EQ(row->flag, EFlag::Ok);
        EXPECT_FALSE(row->bMaskingNeeded) << "ear " << key.first << ", " << key.second << " Hz";
        EXPECT_GE(row->dLevelDbfs, dThreshold) << "ear " << key.first << ", " << key.second << " Hz";
        EXPECT_LE(row->dLevelDbfs, dThreshold + MAX_ABOVE_DB) << "ear " << key.first << ", " << key.second << " Hz";
        // The level recorded is one the listener heard at the sink.
        EXPECT_TRUE(std::any_of(tones.begin(), tones.end(), [&](const CSinkListener::Tone& t) {
            return t.bHeard && t.nEar == key.first && t.nFrequency == key.second &&
                   std::fabs(t.dPeakDbfs - row->dLevelDbfs) <= 0.5;
        })) << "ear " << key.first << ", " << key.second << " Hz at " << row->dLevelDbfs << " dBFS";
    }

    // The left 4000 Hz: heard across the head at first, then searched again
    // with masking and found above the range, never at the shadow.
    const ResultRecord* dead = GuidedRow(session, EAR_LEFT, 4000);
    ASSERT_NE(dead, nullptr);
    EXPECT_TRUE(dead->bMaskingNeeded);
    ASSERT_TRUE(dead->maskingDbfs) << "the masked search did not end";
    EXPECT_EQ(dead->flag, EFlag::AboveRange);
    EXPECT_TRUE(std::any_of(tones.begin(), tones.end(), [](const CSinkListener::Tone& t) {
        return t.nEar == 0 && t.nFrequency == 4000 && t.bHeard;
    })) << "the shadow was never heard: the test shows nothing";
    // 健診: nothing but pure tones of 1000 and 4000 Hz, and one stretch of
    // noise in the right ear, at its last masking plus the band's correction.
    const double dNoise = *dead->maskingDbfs + kNoiseAboveMaskingDb;
    int nNoises = 0;
    for (const CSinkListener::Tone& t : tones) {
        if (t.nFrequency != 0)
            continue;
        ++nNoises;
        EXPECT_EQ(t.nEar, 1) << "a sound that is not 1000 or 4000 Hz at " << t.dBeginSeconds << " s";
        // Its loudest 20 ms block: a band noise's level wanders a few dB.
        EXPECT_GE(t.dPeakDbfs, dNoise - 1.0) << t.dBeginSeconds;
        EXPECT_LE(t.dPeakDbfs, dNoise + 6.0) << t.dBeginSeconds;
    }
    EXPECT_EQ(nNoises, 1) << "one masked search, one stretch of noise";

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
