// The measuring tools are checked on signals made here, whose answers are known.
#include "SignalAnalysis.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
constexpr int kRate = 44100;
constexpr double kLn1e6 = 13.815510558;

// A 1 kHz burst with the program's exponential ramps, truncated to 16 bits.
std::vector<double> MakeBurst(double amplitude, int attackAt, int releaseAt, int rampLength, int total)
{
    std::vector<double> out(static_cast<std::size_t>(total), 0.0);
    const double twoPi = 2.0 * std::acos(-1.0);
    for (int n = attackAt; n < total; ++n) {
        const int k = n - attackAt;
        double gain = k < rampLength ? std::exp((k - rampLength) * kLn1e6 / rampLength) : 1.0;
        if (n >= releaseAt) {
            const int r = n - releaseAt;
            gain *= r <= rampLength ? std::exp(-r * kLn1e6 / rampLength) : 0.0;
        }
        out[static_cast<std::size_t>(n)] = std::trunc(32767.0 * amplitude * gain * std::sin(twoPi * 1000.0 * k / kRate));
    }
    return out;
}
}

TEST(SignalAnalysis, FrequencyAndLevelOfASteadySine)
{
    const auto x = MakeBurst(0.1, 0, kRate * 10, 1, kRate * 2);
    EXPECT_NEAR(EstimateFrequency(x, kRate), 1000.0, 0.1);
    EXPECT_NEAR(SineLevelDbfs(x), -20.0, 0.05);
    EXPECT_FALSE(IsSilent(x));
    EXPECT_TRUE(IsSilent(std::vector<double>(100, 0.0)));
}

TEST(SignalAnalysis, RampStartsOfAQuietBurstAreFoundWithinAMillisecond)
{
    struct Case {
        double amplitude;
        int rampLength;
    };
    for (const Case c : {Case{0.001, 4693}, Case{0.1, 4693}, Case{0.001, 1165}}) {
        const int attackAt = 20000, releaseAt = attackAt + kRate / 2;
        const auto x = MakeBurst(c.amplitude, attackAt, releaseAt, c.rampLength, kRate * 2);
        const auto bursts = FindBursts(x, kRate, 20.0 * std::log10(c.amplitude) - 20.0);
        ASSERT_EQ(bursts.size(), 1u);
        const RampStarts ramps = FindRampStarts(x, bursts[0], kRate, c.rampLength);
        ASSERT_TRUE(ramps.valid);
        EXPECT_NEAR(ramps.attack, attackAt, kRate / 1000.0) << c.amplitude;
        EXPECT_NEAR(ramps.release, releaseAt, kRate / 1000.0) << c.amplitude;
    }
}

TEST(SignalAnalysis, SeparateBurstsAreCountedApart)
{
    auto x = MakeBurst(0.01, 1000, 10000, 500, kRate);
    const auto second = MakeBurst(0.01, 30000, 40000, 500, kRate);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += second[i];
    EXPECT_EQ(FindBursts(x, kRate, -60.0).size(), 2u);
}

// Whether the search starts inside the sound or in the silence just before it,
// the first non-zero sample after the silence is the onset.
TEST(SignalAnalysis, FirstSoundIsFoundFromInsideOrJustBefore)
{
    std::vector<double> samples(3000, 0.0);
    for (std::size_t i = 1000; i < 2000; i += 3)
        samples[i] = 1.0; // sporadic, as a quiet attack is after 16-bit rounding
    for (const std::size_t from : {900u, 999u, 1000u, 1500u, 1999u})
        EXPECT_EQ(FirstSound(samples, from, 200), 1000u) << "from " << from;
}
