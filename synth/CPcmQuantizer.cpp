#include "CPcmQuantizer.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFullScale = 32767.0;
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;
}

CPcmQuantizer::CPcmQuantizer(std::uint64_t nSeed) : m_nState(nSeed)
{
}

void CPcmQuantizer::Seed(std::uint64_t nSeed)
{
    m_nState = nSeed;
}

std::int16_t CPcmQuantizer::Exact(float s)
{
    return static_cast<std::int16_t>(kFullScale * s);
}

std::int16_t CPcmQuantizer::Dithered(float s)
{
    double a = 0.0;
    double b = 0.0;
    NextUniformPair(a, b);
    // The difference of two uniform values: triangular over (−1, 1) steps.
    const double dValue = std::floor(kFullScale * s + (a - b) + 0.5);
    return static_cast<std::int16_t>(std::clamp(dValue, -kFullScale, kFullScale));
}

// SplitMix64: a counter and a mix, no table, so nothing to allocate or share.
void CPcmQuantizer::NextUniformPair(double& a, double& b)
{
    std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    a = static_cast<double>(z >> 32) * kTwoToMinus32;
    b = static_cast<double>(z & 0xFFFFFFFFULL) * kTwoToMinus32;
}
