#include <gtest/gtest.h>

#include "NoiseGuideline.h"

// The management grade of the 2023 noise guideline: the high range is the
// worse of 4000 and 6000 Hz, the speech range the 3分法 average (500, 1000, 2000 Hz).
TEST(NoiseGuidelineTest, GradesOnTheWorseHighToneAndTheSpeechAverage)
{
    const struct {
        const char* what;
        double dHigh4000;
        double dHigh6000;
        double dSpeech; // each of 500, 1000 and 2000 Hz
        std::optional<EManagementGrade> expected;
    } cases[] = {
        {"both ranges under 30", 25.0, 29.5, 25.0, EManagementGrade::Healthy},
        {"high range at 30", 30.0, 10.0, 20.0, EManagementGrade::Prodromal},
        {"6000 Hz is the worse one", 10.0, 49.5, 29.5, EManagementGrade::Prodromal},
        {"high range at 50", 50.0, 20.0, 20.0, EManagementGrade::Mild},
        {"speech range at 30", 20.0, 20.0, 30.0, EManagementGrade::Mild},
        {"speech range just under 40 with a high loss", 80.0, 90.0, 39.5, EManagementGrade::Mild},
        {"speech range at 40", 20.0, 20.0, 40.0, EManagementGrade::NeedsCare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::map<int, HearingLevel> levels = {{500, {c.dSpeech, false}},  {1000, {c.dSpeech, false}},
                                                    {2000, {c.dSpeech, false}}, {4000, {c.dHigh4000, false}},
                                                    {6000, {c.dHigh6000, false}}};
        const std::optional<ManagementFinding> finding = ManagementGradeOf(levels);
        ASSERT_TRUE(finding);
        EXPECT_EQ(finding->grade, *c.expected);
        EXPECT_DOUBLE_EQ(finding->dHighDbHl, std::max(c.dHigh4000, c.dHigh6000));
        EXPECT_DOUBLE_EQ(finding->dSpeechDbHl, c.dSpeech);
    }
    EXPECT_EQ(ManagementGradeName(EManagementGrade::Prodromal), "要観察者（前駆期）");
    EXPECT_EQ(ManagementGradeName(EManagementGrade::NeedsCare), "要管理者");
}

TEST(NoiseGuidelineTest, NeedsEveryFrequencyAndCarriesAnOutOfRangeLevel)
{
    std::map<int, HearingLevel> levels = {{500, {10.0, false}}, {1000, {10.0, false}}, {2000, {10.0, false}},
                                          {4000, {20.0, false}}};
    EXPECT_FALSE(ManagementGradeOf(levels)) << "without 6000 Hz";
    levels[6000] = {105.0, true};
    const std::optional<ManagementFinding> finding = ManagementGradeOf(levels);
    ASSERT_TRUE(finding);
    EXPECT_EQ(finding->grade, EManagementGrade::Mild);
    EXPECT_TRUE(finding->bOutOfRange);
    levels.erase(2000);
    EXPECT_FALSE(ManagementGradeOf(levels)) << "without the speech range";
}
