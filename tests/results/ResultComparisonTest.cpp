#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "ResultComparison.h"

namespace {

// A session from relative levels in dB per (ear, frequency).
CResultSession SessionOf(const std::map<std::pair<int, int>, double>& levels, int nRate = 44100,
                         const char* output = "out")
{
    CResultSession session({0, nRate, 500, output});
    for (const auto& [channel, dLevelDb] : levels)
        session.Record({channel.first, channel.second, dLevelDb - 60.0, EMethod::Manual, EFlag::Ok, 0});
    return session;
}

} // namespace

TEST(ResultComparisonTest, AverageNeedsAllFourFrequencies)
{
    const CResultSession session = SessionOf({{{EAR_LEFT, 500}, 10.2},
                                              {{EAR_LEFT, 1000}, 12.0},
                                              {{EAR_LEFT, 2000}, 18.6},
                                              {{EAR_LEFT, 4000}, 30.0},
                                              {{EAR_LEFT, 8000}, 50.0},
                                              {{EAR_RIGHT, 500}, 10.0},
                                              {{EAR_RIGHT, 1000}, 10.0},
                                              {{EAR_RIGHT, 2000}, 10.0}});
    ASSERT_TRUE(FourFrequencyAverage(session, EAR_LEFT));
    EXPECT_NEAR(*FourFrequencyAverage(session, EAR_LEFT), 17.7, 1e-9);
    EXPECT_FALSE(FourFrequencyAverage(session, EAR_RIGHT)) << "4000 Hz is missing";
}

TEST(ResultComparisonTest, DifferencesAndShiftFlags)
{
    const std::map<std::pair<int, int>, double> baseline = {
        {{EAR_RIGHT, 2000}, 10.2}, {{EAR_RIGHT, 3000}, 10.2}, {{EAR_RIGHT, 4000}, 10.2},
        {{EAR_LEFT, 1000}, 0.6},   {{EAR_LEFT, 8000}, 20.4},
    };
    const struct {
        const char* what;
        std::map<std::pair<int, int>, double> current;
        bool bAverage;
        bool bSingle;
    } cases[] = {
        {"no change", baseline, false, false},
        {"2–4 kHz mean exactly 10 dB worse",
         {{{EAR_RIGHT, 2000}, 20.4}, {{EAR_RIGHT, 3000}, 19.8}, {{EAR_RIGHT, 4000}, 20.4}}, true, false},
        {"2–4 kHz mean just under 10 dB worse",
         {{{EAR_RIGHT, 2000}, 20.4}, {{EAR_RIGHT, 3000}, 19.8}, {{EAR_RIGHT, 4000}, 19.8}}, false, false},
        {"one frequency exactly 15 dB worse", {{{EAR_LEFT, 1000}, 15.6}}, false, true},
        {"one frequency 14.4 dB worse", {{{EAR_LEFT, 8000}, 34.8}}, false, false},
        {"better by 30 dB is no shift", {{{EAR_LEFT, 8000}, 0.0}}, false, false},
        {"mean needs all three frequencies",
         {{{EAR_RIGHT, 2000}, 24.0}, {{EAR_RIGHT, 3000}, 24.0}}, false, false},
    };
    const CResultSession before = SessionOf(baseline);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShiftFlags flags = FindShift(SessionOf(c.current), before);
        EXPECT_EQ(flags.bAverage, c.bAverage);
        EXPECT_EQ(flags.bSingle, c.bSingle);
        EXPECT_EQ(flags.Significant(), c.bAverage || c.bSingle);
    }
    const std::vector<LevelDifference> differences =
        Differences(SessionOf({{{EAR_LEFT, 8000}, 34.8}, {{EAR_LEFT, 125}, 3.0}}), before);
    ASSERT_EQ(differences.size(), 1u) << "only channels both sessions hold";
    EXPECT_EQ(differences[0].nEar, EAR_LEFT);
    EXPECT_EQ(differences[0].nFrequency, 8000);
    EXPECT_DOUBLE_EQ(differences[0].dDifference, 14.4);
}

TEST(ResultComparisonTest, AnotherRateOrOutputIsNotComparable)
{
    const SessionInfo base{0, 44100, 500, "Headphones"};
    EXPECT_TRUE(IsComparable({100, 44100, 700, "Headphones"}, base)) << "the interval does not matter";
    EXPECT_FALSE(IsComparable({100, 48000, 500, "Headphones"}, base));
    EXPECT_FALSE(IsComparable({100, 44100, 500, "HDMI"}, base));
}
