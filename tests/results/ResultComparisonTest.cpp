#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>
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

TEST(ResultComparisonTest, DifferencesAndShiftFindings)
{
    const std::map<std::pair<int, int>, double> baseline = {
        {{EAR_RIGHT, 2000}, 10.2}, {{EAR_RIGHT, 3000}, 10.2}, {{EAR_RIGHT, 4000}, 10.2},
        {{EAR_LEFT, 1000}, 0.6},   {{EAR_LEFT, 8000}, 20.4},
    };
    const struct {
        const char* what;
        std::map<std::pair<int, int>, double> current;
        // Each finding as ear, frequency (0: the 2000–4000 Hz mean) and tenths of a dB.
        std::vector<std::tuple<int, int, long>> findings;
    } cases[] = {
        {"no change", baseline, {}},
        {"2–4 kHz mean exactly 10 dB worse",
         {{{EAR_RIGHT, 2000}, 20.4}, {{EAR_RIGHT, 3000}, 19.8}, {{EAR_RIGHT, 4000}, 20.4}},
         {{EAR_RIGHT, 0, 100}}},
        {"2–4 kHz mean just under 10 dB worse",
         {{{EAR_RIGHT, 2000}, 20.4}, {{EAR_RIGHT, 3000}, 19.8}, {{EAR_RIGHT, 4000}, 19.8}}, {}},
        {"one frequency exactly 15 dB worse", {{{EAR_LEFT, 1000}, 15.6}}, {{EAR_LEFT, 1000, 150}}},
        {"one frequency 14.4 dB worse", {{{EAR_LEFT, 8000}, 34.8}}, {}},
        {"better by 30 dB is no shift", {{{EAR_LEFT, 8000}, 0.0}}, {}},
        {"mean needs all three frequencies", {{{EAR_RIGHT, 2000}, 24.0}, {{EAR_RIGHT, 3000}, 24.0}}, {}},
        {"both rules in both ears, right ear first",
         {{{EAR_LEFT, 8000}, 40.2},
          {{EAR_RIGHT, 2000}, 30.0},
          {{EAR_RIGHT, 3000}, 22.2},
          {{EAR_RIGHT, 4000}, 22.2}},
         {{EAR_RIGHT, 0, 146}, {EAR_RIGHT, 2000, 198}, {EAR_LEFT, 8000, 198}}},
    };
    const CResultSession before = SessionOf(baseline);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::tuple<int, int, long>> findings;
        for (const ShiftFinding& finding : FindShifts(SessionOf(c.current), before))
            findings.emplace_back(finding.nEar, finding.nFrequency, std::lround(finding.dShift * 10.0));
        EXPECT_EQ(findings, c.findings);
    }
    const std::vector<LevelDifference> differences =
        Differences(SessionOf({{{EAR_LEFT, 8000}, 34.8}, {{EAR_LEFT, 125}, 3.0}}), before);
    ASSERT_EQ(differences.size(), 1u) << "only channels both sessions hold";
    EXPECT_EQ(differences[0].nEar, EAR_LEFT);
    EXPECT_EQ(differences[0].nFrequency, 8000);
    EXPECT_DOUBLE_EQ(differences[0].dDifference, 14.4);
}

// An unreliable guided result is compared with nothing, on either side, and
// leaves the averages that need it empty; 6000 Hz compares like any other.
TEST(ResultComparisonTest, AnUnreliableResultIsLeftOutAnd6000HzCompares)
{
    const std::map<std::pair<int, int>, double> levels = {
        {{EAR_RIGHT, 500}, 10.0}, {{EAR_RIGHT, 1000}, 10.0}, {{EAR_RIGHT, 2000}, 10.0},
        {{EAR_RIGHT, 3000}, 10.0}, {{EAR_RIGHT, 4000}, 10.0}, {{EAR_RIGHT, 6000}, 10.0}};
    CResultSession current = SessionOf(levels);
    current.Record({EAR_RIGHT, 2000, -20.0, EMethod::Guided, EFlag::Unreliable, 0}); // 40 dB, unreliable
    current.Record({EAR_RIGHT, 6000, -35.0, EMethod::Guided, EFlag::Ok, 0});         // 25 dB: 15 worse
    const CResultSession baseline = SessionOf(levels);
    EXPECT_FALSE(FourFrequencyAverage(current, EAR_RIGHT));
    for (const LevelDifference& difference : Differences(current, baseline))
        EXPECT_NE(difference.nFrequency, 2000);
    std::vector<std::pair<int, long>> findings;
    for (const ShiftFinding& finding : FindShifts(current, baseline))
        findings.emplace_back(finding.nFrequency, std::lround(finding.dShift * 10.0));
    EXPECT_EQ(findings, (std::vector<std::pair<int, long>>{{6000, 150}}));
    EXPECT_TRUE(FindShifts(baseline, current).empty()) << "nor as the baseline";
}

TEST(ResultComparisonTest, AnotherRateOutputOrVolumeIsNotComparable)
{
    const auto info = [](int nRate, const char* output, int nVolume, bool bMuted) {
        SessionInfo result{100, nRate, 700, output};
        result.nVolumePercent = nVolume;
        result.bMuted = bMuted;
        return result;
    };
    SessionInfo base{0, 44100, 500, "Headphones"};
    base.nVolumePercent = 40;
    using R = EIncomparable;
    const struct {
        const char* what;
        SessionInfo current;
        std::vector<EIncomparable> reasons;
    } cases[] = {
        {"same but the interval", info(44100, "Headphones", 40, false), {}},
        {"another rate", info(48000, "Headphones", 40, false), {R::SampleRate}},
        {"another output", info(44100, "HDMI", 40, false), {R::Output}},
        {"another volume", info(44100, "Headphones", 41, false), {R::Volume}},
        {"muted", info(44100, "Headphones", 40, true), {R::Volume}},
        {"volume unknown", info(44100, "Headphones", -1, false), {R::Volume}},
        {"everything", info(48000, "HDMI", 100, false), {R::SampleRate, R::Output, R::Volume}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IncomparableReasons(c.current, base), c.reasons);
        EXPECT_EQ(IsComparable(c.current, base), c.reasons.empty());
    }
    base.nVolumePercent = -1;
    EXPECT_FALSE(IsComparable(info(44100, "Headphones", -1, false), base)) << "two unknown volumes prove nothing";
}
