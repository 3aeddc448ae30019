// The real program's guided test taken by a listener whose left ear hears
// nothing at 4000 Hz, but whose head lets a left tone reach the right ear
// 46 dB weaker. Without masking the left would be recorded at the right ear's
// shadow (−57 + 46 = −11 dBFS); the program must notice the 45 dB between the
// ears, search the left again with noise in the right channel, and record
// the left 4000 Hz above the range, masked.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <algorithm>
#include <cstdio>

#include "CMonitorCapture.h"
#include "GuidedScreeningRun.h"
#include "SessionCsv.h"

namespace {

constexpr double kAttenuationDb = 46.0;
constexpr double kDeadDbfs = 100.0;
const CSinkListener::Thresholds LISTENER = {
    {{1, 1000}, -38.0}, {{1, 4000}, -57.0}, {{0, 1000}, -43.0}, {{0, 4000}, kDeadDbfs}};

const ResultRecord* GuidedRow(const CResultSession& session, int nEar, int nFrequency)
{
    const ResultRecord* record = session.Find(nEar, nFrequency);
    return record != nullptr && record->method == EMethod::Guided ? record : nullptr;
}

} // namespace

TEST(MaskingEndToEndTest, ADeadEarIsMaskedAndNotRecordedAtItsShadow)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    GuidedScreeningRun run;
    // Complete once the left 4000 Hz comes back from its masked search.
    const auto isComplete = [](const CResultSession& s) {
        const ResultRecord* dead = GuidedRow(s, EAR_LEFT, 4000);
        return GuidedCount(s) >= LISTENER.size() && dead != nullptr && !dead->PossibleShadow();
    };
    ASSERT_NO_FATAL_FAILURE(TakeGuidedScreening(LISTENER, kAttenuationDb, isComplete, run));
    ASSERT_FALSE(run.text.empty()) << "the masked search did not end";
    std::printf("%s", run.text.c_str());
    const CsvReadResult read = SessionFromCsv(run.text);
    ASSERT_TRUE(read.session) << read.error;
    const CResultSession& session = *read.session;

    // The left 4000 Hz: searched again with masking, and above the range.
    const ResultRecord* dead = GuidedRow(session, EAR_LEFT, 4000);
    ASSERT_NE(dead, nullptr);
    EXPECT_TRUE(dead->bMaskingNeeded);
    ASSERT_TRUE(dead->maskingDbfs) << "the masked search did not end";
    EXPECT_EQ(dead->flag, EFlag::AboveRange);
    // The other three need no masking and keep their thresholds.
    for (const auto& [key, dThreshold] : LISTENER) {
        if (dThreshold == kDeadDbfs)
            continue;
        const ResultRecord* row = GuidedRow(session, key.first, key.second);
        ASSERT_NE(row, nullptr) << key.first << " " << key.second;
        EXPECT_FALSE(row->bMaskingNeeded) << key.first << " " << key.second;
        EXPECT_EQ(row->flag, EFlag::Ok);
        EXPECT_GE(row->dLevelDbfs, dThreshold);
        EXPECT_LE(row->dLevelDbfs, dThreshold + 5.5);
    }
    // Both channels at the sink: left tones at 4000 Hz heard only across the
    // head, and the noise in the right ear, at the masking asked plus the
    // band's 5 dB, while the left was searched again.
    const double dNoise = *dead->maskingDbfs + 5.0;
    int nNoises = 0;
    for (const CSinkListener::Tone& t : run.tones) {
        if (t.nFrequency != 0)
            continue;
        ++nNoises;
        EXPECT_EQ(t.nEar, 1) << "noise at " << t.dBeginSeconds << " s";
        // Its loudest 20 ms block: a band noise's level wanders a few dB.
        EXPECT_GE(t.dPeakDbfs, dNoise - 1.0) << t.dBeginSeconds;
        EXPECT_LE(t.dPeakDbfs, dNoise + 6.0) << t.dBeginSeconds;
    }
    EXPECT_EQ(nNoises, 1) << "one masked search, one stretch of noise";
    EXPECT_TRUE(std::any_of(run.tones.begin(), run.tones.end(), [](const CSinkListener::Tone& t) {
        return t.nEar == 0 && t.nFrequency == 4000 && t.bHeard;
    })) << "the shadow was never heard: the test shows nothing";
}
