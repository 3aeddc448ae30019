// The 16-bit conversion: truncation toward zero for tones at or above the
// slider's floor, rounding with triangular dither for quieter ones.
#include "CPcmQuantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr double kStep = 1.0 / 32767.0;

TEST(CPcmQuantizerTest, ExactTruncatesTowardZeroAsAlways)
{
    struct Row {
        float s;
        std::int16_t expected;
    };
    const Row rows[] = {
        {0.5f, 16383},
        {-0.5f, -16383},
        {1.0f, 32767},
        {-1.0f, -32767},
        {0.001f, 32},
        {-0.001f, -32},
        {static_cast<float>(0.9 * kStep), 0},
        {static_cast<float>(-1.9 * kStep), -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CPcmQuantizer::Exact(row.s), row.expected) << row.s;
}

// Between steps, on either side of zero and far from it, the dithered values
// average to the value itself, stay within a step and a half of it, and carry
// the same error power whatever the value: a quarter of a step squared.
TEST(CPcmQuantizerTest, DitheredValuesAverageToTheValueBetweenTheSteps)
{
    constexpr int kCount = 200000;
    CPcmQuantizer quantizer(1);
    for (const double dSteps : {0.0, 0.3, -0.3, 0.5, 0.75, -2.6, 100.4}) {
        SCOPED_TRACE(dSteps);
        const float s = static_cast<float>(dSteps * kStep);
        const double dValue = 32767.0 * s;
        double dSum = 0.0;
        double dSquares = 0.0;
        double dWorst = 0.0;
        for (int i = 0; i < kCount; ++i) {
            const double dError = quantizer.Dithered(s) - dValue;
            dSum += dError;
            dSquares += dError * dError;
            dWorst = std::max(dWorst, std::fabs(dError));
        }
        EXPECT_NEAR(dSum / kCount, 0.0, 0.01);
        EXPECT_NEAR(dSquares / kCount, 0.25, 0.01);
        EXPECT_LE(dWorst, 1.5);
    }
}

TEST(CPcmQuantizerTest, DitherNeverWrapsAtFullScale)
{
    CPcmQuantizer quantizer(2);
    for (int i = 0; i < 10000; ++i) {
        const std::int16_t top = quantizer.Dithered(1.0f);
        const std::int16_t bottom = quantizer.Dithered(-1.0f);
        ASSERT_TRUE(top == 32767 || top == 32766) << top;
        ASSERT_TRUE(bottom == -32767 || bottom == -32766) << bottom;
    }
}

TEST(CPcmQuantizerTest, TheSameSeedGivesTheSameSamples)
{
    const float s = static_cast<float>(0.4 * kStep);
    CPcmQuantizer a(7);
    CPcmQuantizer b(7);
    CPcmQuantizer other(8);
    int nDiffer = 0;
    std::int16_t first[1000];
    for (std::int16_t& v : first) {
        v = a.Dithered(s);
        ASSERT_EQ(b.Dithered(s), v);
        nDiffer += other.Dithered(s) != v ? 1 : 0;
    }
    EXPECT_GT(nDiffer, 100) << "another seed, another sequence";
    a.Seed(7);
    for (const std::int16_t v : first)
        ASSERT_EQ(a.Dithered(s), v) << "Seed starts the sequence again";
}

} // namespace
