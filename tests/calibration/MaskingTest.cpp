// When to mask, the masking noise's level in dB EM and its cap, and the
// earphone type a profile carries.
#include <gtest/gtest.h>

#include <string>

#include "CalibrationProfile.h"
#include "CrossHearing.h"
#include "MaskingLevel.h"

namespace {

TEST(CrossHearingTest, MaskWhenTheEarsDifferByTheEarphonesLimit)
{
    struct Row {
        double worse, better;
        EEarphoneType earphone;
        bool mask;
    };
    for (const Row row : {
             Row{50, 10, EEarphoneType::Circumaural, true},
             Row{49.5, 10, EEarphoneType::Circumaural, false},
             Row{50, 10, EEarphoneType::SupraAural, true},
             Row{60, 10, EEarphoneType::Insert, false},
             Row{65, 10, EEarphoneType::Insert, true},
             Row{10, 50, EEarphoneType::Circumaural, false},
         })
        EXPECT_EQ(NeedsMasking(row.worse, row.better, row.earphone), row.mask) << row.worse << " " << row.better;
}

TEST(MaskingLevelTest, TheNoisePlaysAtTheMaskingPlusTheBandsCorrection)
{
    SessionProfile profile;
    profile.offsetsDb = {{250, 80.0}, {1000, 90.0}, {4000, 120.0}};
    struct Row {
        int f;
        double masking, noise;
        std::optional<double> em;
    };
    for (const Row& row : {Row{250, -40, -36, 40.0}, Row{1000, -50, -44, 40.0}, Row{4000, -80, -75, 40.0},
             Row{16000, -20, -15, std::nullopt}}) {
        EXPECT_DOUBLE_EQ(NoiseDbfsForMasking(row.f, row.masking), row.noise) << row.f;
        EXPECT_EQ(MaskingDbEm(&profile, row.f, row.masking), row.em) << row.f;
    }
    EXPECT_EQ(MaskingDbEm(nullptr, 1000, -40.0), std::nullopt);
}

TEST(MaskingLevelTest, NeverAbove100DbEmNorWhereTheNoiseWouldClip)
{
    SessionProfile profile;
    profile.offsetsDb = {{1000, 120.0}, {4000, 90.0}};
    // 100 dB EM is a tone's −20 dBFS here, its noise −14: the cap decides.
    EXPECT_DOUBLE_EQ(MaxMaskingDbfs(&profile, 1000), -20.0);
    EXPECT_EQ(MaskingDbEm(&profile, 1000, MaxMaskingDbfs(&profile, 1000)), 100.0);
    // 100 dB EM would need the noise at −5 dBFS: its ceiling decides.
    EXPECT_DOUBLE_EQ(MaxMaskingDbfs(&profile, 4000), NOISE_CEILING_DBFS - 5.0);
    EXPECT_DOUBLE_EQ(MaxMaskingDbfs(nullptr, 1000), NOISE_CEILING_DBFS - 6.0);
    // After a no to the loud-tone question: 80 dB EM at most.
    EXPECT_DOUBLE_EQ(MaxMaskingDbfs(&profile, 1000, 80.0), -40.0);
}

TEST(ProfileEarphoneTest, TheEarphoneTypeIsReadWrittenAndDefaultsToCircumaural)
{
    const std::string base = R"({"format": 1, "name": "A", "sound_output": "Out", "volume_percent": 40,
        "method": "spl", "created_at": "2026-12-20T10:15:00+09:00", "offsets_db": {"1000": 67.5})";
    const ProfileReadResult old = ProfileFromJson(base + "}");
    ASSERT_TRUE(old.profile);
    EXPECT_EQ(old.profile->earphone, EEarphoneType::Circumaural);

    const ProfileReadResult insert = ProfileFromJson(base + R"(, "earphone": "insert"})");
    ASSERT_TRUE(insert.profile);
    EXPECT_EQ(insert.profile->earphone, EEarphoneType::Insert);
    EXPECT_EQ(insert.profile->ForSession().earphone, EEarphoneType::Insert);
    const ProfileReadResult again = ProfileFromJson(ProfileToJson(*insert.profile));
    ASSERT_TRUE(again.profile);
    EXPECT_EQ(again.profile->earphone, EEarphoneType::Insert);

    for (const char* damaged : {R"(, "earphone": "bone"})", R"(, "earphone": 3})"}) {
        const ProfileReadResult read = ProfileFromJson(base + damaged);
        EXPECT_FALSE(read.profile) << damaged;
        EXPECT_EQ(read.error, "イヤホンの種類が読めません");
    }
}

} // namespace
