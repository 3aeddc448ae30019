// The room check's verdict, the watch's rule for a spoilt trial, and the mark
// of a threshold measured too close to the noise.
#include <gtest/gtest.h>

#include "AmbientLimits.h"
#include "CNoiseWatch.h"
#include "NoiseJudgement.h"
#include "RoomJudgement.h"

namespace {

constexpr int RATE = 48000;
constexpr double MIC_OFFSET_DB = 100.0; // dB SPL = dBFS + 100

// Every band at its limit plus dOver, on the calibrated microphone.
BandLevels AtLimits(double dOver)
{
    BandLevels levels;
    for (std::size_t b = 0; b < ROOM_BAND_CENTRES.size(); ++b)
        levels.bandDbfs[b] = AmbientLimitDbSpl(ROOM_BAND_CENTRES[b]).value_or(0.0) + dOver - MIC_OFFSET_DB;
    return levels;
}

BandLevels Flat(double dDbfs)
{
    BandLevels levels;
    levels.bandDbfs.fill(dDbfs);
    levels.watchDbfs.fill(dDbfs);
    return levels;
}

} // namespace

TEST(RoomJudgementTest, CalibratedBandsAgainstTheLimits)
{
    struct Case {
        double dOver;        // every band this far over its limit…
        double dOver1000;    // …but the 1 kHz band this far
        ERoomVerdict verdict;
        double dValidFrom1000;
    };
    const Case cases[] = {
        {-5.0, -1.0, ERoomVerdict::Quiet, 0.0},
        {-5.0, 0.0, ERoomVerdict::Quiet, 0.0},
        {-5.0, 4.2, ERoomVerdict::SomewhatNoisy, 5.0},
        {-5.0, 10.0, ERoomVerdict::SomewhatNoisy, 10.0},
        {-5.0, 15.0, ERoomVerdict::Noisy, 15.0},
        {12.0, 12.0, ERoomVerdict::Noisy, 12.0},
    };
    for (const Case& c : cases) {
        BandLevels levels = AtLimits(c.dOver);
        levels.bandDbfs[3] = 26.0 + c.dOver1000 - MIC_OFFSET_DB;
        const RoomJudgement judgement = JudgeRoom(levels, 0.0, RATE, MIC_OFFSET_DB);
        SCOPED_TRACE(c.dOver1000);
        EXPECT_EQ(judgement.verdict, c.verdict);
        EXPECT_DOUBLE_EQ(judgement.validFromDbHl.at(1000), c.dValidFrom1000);
        EXPECT_DOUBLE_EQ(judgement.validFromDbHl.at(4000), std::max(0.0, c.dOver));
        EXPECT_DOUBLE_EQ(*judgement.limitDbfs[3], 26.0 - MIC_OFFSET_DB);
    }
}

TEST(RoomJudgementTest, ThreeKilohertzFollowsTheFourKilohertzBandAndNothingAboveEightIsLimited)
{
    BandLevels levels = AtLimits(-5.0);
    levels.bandDbfs[5] = 37.0 + 8.0 - MIC_OFFSET_DB;
    const RoomJudgement judgement = JudgeRoom(levels, 0.0, RATE, MIC_OFFSET_DB);
    EXPECT_DOUBLE_EQ(judgement.validFromDbHl.at(3000), 8.0);
    EXPECT_FALSE(judgement.validFromDbHl.contains(12000));
    EXPECT_FALSE(judgement.limitDbfs[7].has_value());
}

TEST(RoomJudgementTest, WithoutCalibrationOnlyANoiseThatComesAndGoesIsJudged)
{
    EXPECT_EQ(JudgeRoom(Flat(-20.0), 3.0, RATE, std::nullopt).verdict, ERoomVerdict::Unjudged);
    const RoomJudgement changing = JudgeRoom(Flat(-90.0), 12.0, RATE, std::nullopt);
    EXPECT_EQ(changing.verdict, ERoomVerdict::SomewhatNoisy);
    EXPECT_FALSE(changing.limitDbfs[3].has_value());
    EXPECT_TRUE(changing.validFromDbHl.empty());
}

TEST(NoiseWatchTest, ATrialRisenTenDecibelsIsSpoiltAndThreeInARowPause)
{
    CNoiseWatch watch(Flat(-80.0), RATE, std::nullopt);
    EXPECT_DOUBLE_EQ(watch.LimitDbfs(1000, 20.0), -70.0); // the level tested counts only when calibrated
    EXPECT_FALSE(watch.Spoils(1, 1000, std::nullopt, -70.5, -79.0));
    EXPECT_TRUE(watch.Spoils(1, 1000, std::nullopt, -70.0, -75.0));
    EXPECT_TRUE(watch.Spoils(1, 1000, std::nullopt, -60.0, -62.0));
    EXPECT_FALSE(watch.IsPauseDue());
    EXPECT_TRUE(watch.Spoils(1, 1000, std::nullopt, -50.0, -52.0));
    EXPECT_TRUE(watch.IsPauseDue());
    EXPECT_FALSE(watch.Spoils(1, 1000, std::nullopt, -79.0, -81.0));
    EXPECT_FALSE(watch.IsPauseDue());
    EXPECT_FALSE(watch.Spoils(1, 1000, std::nullopt, -79.0, -77.0));

    const std::optional<ThresholdNoise> noise = watch.NoiseOf(1, 1000);
    ASSERT_TRUE(noise);
    EXPECT_DOUBLE_EQ(noise->dMedianDbfs, -79.0); // of -79, -81, -77: the clean trials only
    EXPECT_DOUBLE_EQ(noise->dRiseDb, 1.0);
    EXPECT_EQ(noise->nRepeats, 3);
    EXPECT_FALSE(noise->dMedianDbSpl);
    EXPECT_FALSE(watch.NoiseOf(0, 1000));
    watch.Forget(1);
    EXPECT_FALSE(watch.NoiseOf(1, 1000));
}

TEST(NoiseWatchTest, ASilentRoomCountsFromAFloorAndAnUnwatchedFrequencyIsNeverSpoilt)
{
    CNoiseWatch watch(Flat(ROOM_FLOOR_DBFS), 44100, std::nullopt);
    EXPECT_DOUBLE_EQ(watch.LimitDbfs(4000, std::nullopt), -90.0);
    EXPECT_FALSE(watch.Spoils(1, 4000, std::nullopt, -120.0, -130.0));
    EXPECT_FALSE(watch.Watches(16000)); // no 16 kHz band at 44.1 kHz
    EXPECT_FALSE(watch.Spoils(1, 16000, std::nullopt, 0.0, 0.0));
}

TEST(NoiseWatchTest, CalibratedTheLimitFollowsTheLevelTested)
{
    CNoiseWatch watch(Flat(-90.0), RATE, MIC_OFFSET_DB);
    EXPECT_DOUBLE_EQ(watch.LimitDbfs(1000, 10.0), 26.0 + 10.0 - MIC_OFFSET_DB);
    EXPECT_DOUBLE_EQ(watch.LimitDbfs(1000, -5.0), 26.0 - MIC_OFFSET_DB);
    EXPECT_DOUBLE_EQ(watch.LimitDbfs(1000, std::nullopt), -80.0); // no profile: relative
    EXPECT_TRUE(watch.Spoils(1, 1000, 10.0, -63.0, -65.0));
    EXPECT_FALSE(watch.Spoils(1, 1000, 40.0, -63.0, -65.0));
    EXPECT_DOUBLE_EQ(*watch.NoiseOf(1, 1000)->dMedianDbSpl, 35.0);
}

TEST(NoiseJudgementTest, TooCloseToTheNoise)
{
    struct Case {
        ThresholdNoise noise;
        int nFrequency;
        std::optional<double> dThresholdDbHl;
        bool bNear;
    };
    const Case cases[] = {
        {{-60.0, 0.0, 40.0, 0}, 1000, 10.0, true},   // 14 dB over the limit, measured at 10 dB HL
        {{-60.0, 0.0, 40.0, 0}, 1000, 14.0, false},
        {{-60.0, 0.0, 40.0, 0}, 1000, std::nullopt, false}, // no hearing level: the rise decides
        {{-60.0, 5.0, std::nullopt, 0}, 1000, 10.0, true},
        {{-60.0, 4.9, std::nullopt, 2}, 1000, 10.0, false},
        {{-60.0, 9.0, 80.0, 0}, 12000, 0.0, true},   // no limit above 8 kHz: the rise decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNearNoise(c.noise, c.nFrequency, c.dThresholdDbHl), c.bNear) << c.nFrequency;
}
