#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "CThresholdSearch.h"

namespace {

struct SearchCase {
    const char* name;
    bool bFamiliarise;
    double dStart;
    std::string answers;        // h heard, m missed, one per tone
    std::vector<double> levels; // the levels the tones were played at
    double dThreshold;
    EThresholdFlag flag;
    int nAscents;
    int nResponses;
};

const SearchCase CASES[] = {
    {"familiarisation then two equal ascents", true, 0, "hmhmmhmmh",
     {-30, -50, -40, -50, -45, -40, -50, -45, -40}, -40, EThresholdFlag::Ok, 2, 2},
    {"heard at once is no ascent", false, -20, "hhhmmhmmh",
     {-20, -30, -40, -50, -45, -40, -50, -45, -40}, -40, EThresholdFlag::Ok, 2, 2},
    {"lowest level answered in two of three ascents", false, -50, "mhmmmhmh",
     {-50, -45, -55, -50, -45, -40, -50, -45}, -45, EThresholdFlag::Ok, 3, 2},
    {"five ascents without a repeat take the second lowest", false, -50,
     "mh" "mmmh" "mmmh" "mmmh" "mmmh",
     {-50, -45, -55, -50, -45, -40, -50, -45, -40, -35, -45, -40, -35, -30, -40, -35, -30, -25},
     -40, EThresholdFlag::Ok, 5, 1},
    {"missed at the top is above the range", true, 0, "mmmm", {-30, -20, -10, 0}, 0, EThresholdFlag::AboveRange, 0, 0},
    {"an ascent missed up to the top", false, -10, "mmm", {-10, -5, 0}, 0, EThresholdFlag::AboveRange, 0, 0},
    {"heard down to the bottom", true, 0, "hhhhh", {-30, -50, -60, -60, -60}, -60, EThresholdFlag::BelowRange, 2, 2},
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThresholdSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(ThresholdSearchTest, PlaysTheLevelsOfTheAscendingMethodAndFindsTheThreshold)
{
    const SearchCase& c = GetParam();
    CThresholdSearch search(c.bFamiliarise, c.dStart);
    std::vector<double> levels;
    for (char answer : c.answers) {
        ASSERT_FALSE(search.IsDone()) << "ended before tone " << levels.size() + 1;
        levels.push_back(search.Level());
        search.Report(answer == 'h');
    }
    EXPECT_EQ(levels, c.levels);
    ASSERT_TRUE(search.IsDone());
    const GuidedThreshold result = search.Result(GUIDED_EAR_RIGHT, 1000);
    EXPECT_EQ(result.dLevelDbfs, c.dThreshold);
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

} // namespace
