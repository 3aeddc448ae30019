#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CThresholdSearch.h"

namespace {

// A profile whose 0 dBFS is 100 dB HL: the grid runs from 0 to 100 dB HL.
constexpr double OFFSET_DB = 100.0;

GuidedScale HearingLevelScale()
{
    return MakeScale(&OFFSET_DB, 100.0 - OFFSET_DB);
}

struct SearchCase {
    const char* name;
    bool bHearingLevels; // the dB HL grid; otherwise dBFS
    bool bFamiliarise;
    double dStart;
    std::string answers;        // h heard, m missed, one per tone
    std::vector<double> levels; // the levels the tones were played at, on the scale
    double dThreshold;
    EThresholdFlag flag;
    int nAscents;
    int nResponses;
};

const SearchCase CASES[] = {
    {"familiarisation then 2 of 2", true, true, 0, "hmh" "mh" "mmh",
     {40, 20, 30, 20, 25, 15, 20, 25}, 25, EThresholdFlag::Ok, 2, 2},
    {"2 of 3 after a higher answer", true, false, 20, "mh" "mmmh" "mh",
     {20, 25, 15, 20, 25, 30, 20, 25}, 25, EThresholdFlag::Ok, 3, 2},
    {"2 of 5 is no threshold: five ascents give none", true, false, 20, "mh" "mmmh" "mmmh" "mmmh" "hmh",
     {20, 25, 15, 20, 25, 30, 20, 25, 30, 35, 25, 30, 35, 40, 30, 20, 25}, 25, EThresholdFlag::Unreliable, 5, 2},
    {"2 of 4 is not enough, 3 of 5 is", true, false, 20, "mh" "mmmh" "mmmh" "hmmh" "mmh",
     {20, 25, 15, 20, 25, 30, 20, 25, 30, 35, 25, 15, 20, 25, 15, 20, 25}, 25, EThresholdFlag::Ok, 5, 3},
    {"a miss at the top after a lower answer goes on", true, false, 90, "mh" "mmmm" "mh",
     {90, 95, 85, 90, 95, 100, 90, 95}, 95, EThresholdFlag::Ok, 3, 2},
    {"missed at the top twice is above the range", true, true, 0, "mmmmmmm" "mmm",
     {40, 50, 60, 70, 80, 90, 100, 90, 95, 100}, 100, EThresholdFlag::AboveRange, 2, 0},
    {"heard down to the bottom", true, true, 0, "hhhhh", {40, 20, 0, 0, 0}, 0, EThresholdFlag::BelowRange, 2, 2},
    {"heard at once is no ascent", false, false, -20, "hhhmmhmmh",
     {-20, -30, -40, -50, -45, -40, -50, -45, -40}, -40, EThresholdFlag::Ok, 2, 2},
    {"without a profile the dBFS grid", false, true, 0, "hmhmmhmmh",
     {-30, -50, -40, -50, -45, -40, -50, -45, -40}, -40, EThresholdFlag::Ok, 2, 2},
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThresholdSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(ThresholdSearchTest, PlaysTheLevelsOfTheAscendingMethodAndFindsTheThreshold)
{
    const SearchCase& c = GetParam();
    const GuidedScale scale = c.bHearingLevels ? HearingLevelScale() : MakeScale(nullptr, 0.0);
    CThresholdSearch search(c.bFamiliarise, c.dStart, scale);
    std::vector<double> levels;
    for (char answer : c.answers) {
        ASSERT_FALSE(search.IsDone()) << "ended before tone " << levels.size() + 1;
        levels.push_back(search.Level());
        EXPECT_EQ(search.LevelDbfs(), search.Level() - scale.dOffsetDb);
        search.Report(answer == 'h');
    }
    EXPECT_EQ(levels, c.levels);
    ASSERT_TRUE(search.IsDone());
    EXPECT_EQ(search.IsFailed(), c.flag == EThresholdFlag::Unreliable);
    const GuidedThreshold result = search.Result(GUIDED_EAR_RIGHT, 1000);
    EXPECT_EQ(result.dLevelDbfs, c.dThreshold - scale.dOffsetDb);
    EXPECT_EQ(result.flag, c.flag);
    EXPECT_EQ(result.nAscents, c.nAscents);
    EXPECT_EQ(result.nResponses, c.nResponses);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThresholdSearchTest, testing::ValuesIn(CASES), [](const testing::TestParamInfo<SearchCase>& param) {
    std::string name = param.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

TEST(ThresholdRuleTest, MoreThanHalfTheAscentsThatReachedTheLevelAndAtLeastTwoResponses)
{
    struct Row {
        int nResponses;
        int nReached;
        bool bMeets;
    };
    const Row rows[] = {{2, 2, true},  {2, 3, true},  {3, 4, true},  {3, 5, true}, {2, 4, false},
                        {2, 5, false}, {1, 1, false}, {1, 2, false}, {0, 5, false}};
    for (const Row& row : rows)
        EXPECT_EQ(MeetsThresholdRule(row.nResponses, row.nReached), row.bMeets) << row.nResponses << " of " << row.nReached;
}

TEST(GuidedScaleTest, TheRangeIsOnTheFrequencysGridWithinTheOutputAndTheCap)
{
    struct Row {
        const char* name;
        std::optional<double> dOffsetDb;
        double dCapDbHl; // the cap, dB HL (dBFS without a profile)
        double dMin;
        double dMax;
        double dFamiliarise;
    };
    const Row rows[] = {
        {"0 dBFS at 100 dB HL", 100.0, 100.0, 0.0, 100.0, 40.0},
        {"an offset off the grid", 67.5, 100.0, -10.0, 65.0, 40.0},
        {"a quiet output stops above -10 dB HL", 120.0, 100.0, 20.0, 100.0, 40.0},
        {"a loud output tops out below 40 dB HL", 30.0, 100.0, -10.0, 30.0, 30.0},
        {"the confirmation's 80 dB HL", 100.0, 80.0, 0.0, 80.0, 40.0},
        {"no profile", std::nullopt, 0.0, -100.0, 0.0, -30.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double dOffset = row.dOffsetDb.value_or(0.0);
        const GuidedScale scale = MakeScale(row.dOffsetDb ? &dOffset : nullptr, row.dCapDbHl - dOffset);
        EXPECT_EQ(scale.range.dMin, row.dMin);
        EXPECT_EQ(scale.range.dMax, row.dMax);
        EXPECT_EQ(scale.dFamiliarise, row.dFamiliarise);
        EXPECT_EQ(scale.Dbfs(scale.dFamiliarise), row.dFamiliarise - dOffset);
    }
}

} // namespace
