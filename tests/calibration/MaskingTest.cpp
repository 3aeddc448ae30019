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

TEST(MaskingLevelTest, EffectiveMaskingFromTheOffsetAndTheBandsCorrection)
{
    SessionProfile profile;
    profile.offsetsDb = {{250, 80.0}, {1000, 90.0}, {4000, 120.0}, {16000, 70.0}};
    struct Row {
        int f;
        double em, dbfs;
    };
    for (const Row row : {Row{250, 40, -36}, Row{1000, 40, -44}, Row{4000, 40, -75}, Row{16000, 40, -25}}) {
        EXPECT_DOUBLE_EQ(NoiseDbfsForEm(&profile, row.f, row.em), row.dbfs) << row.f;
        EXPECT_DOUBLE_EQ(EmForNoiseDbfs(&profile, row.f, row.dbfs), row.em) << row.f;
    }
    // Without a profile, or where it has no offset: relative, as the tones.
    EXPECT_DOUBLE_EQ(NoiseDbfsForEm(nullptr, 1000, -40), -34);
    EXPECT_DOUBLE_EQ(NoiseDbfsForEm(&profile, 2000, -40), -34);
}

TEST(MaskingLevelTest, NeverAbove100DbHlNorWhereTheNoiseWouldClip)
{
    SessionProfile profile;
    profile.offsetsDb = {{1000, 120.0}, {4000, 90.0}};
    // 100 dB EM plays at −14 dBFS here: the cap decides.
    EXPECT_DOUBLE_EQ(MaxEm(&profile, 1000), 100.0);
    // 100 dB EM would need −5 dBFS: the noise's ceiling decides.
    EXPECT_DOUBLE_EQ(MaxEm(&profile, 4000), NOISE_CEILING_DBFS + 90.0 - 5.0);
    EXPECT_DOUBLE_EQ(MaxEm(nullptr, 1000), NOISE_CEILING_DBFS - 6.0);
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
