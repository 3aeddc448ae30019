// Band levels of synthetic sound against what they must be, to 1 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "COctaveAnalyser.h"

namespace {

// The power mean of every frame over the sound, as the history averages it.
BandLevels MeanLevels(int nRate, const std::vector<float>& sound)
{
    COctaveAnalyser analyser(nRate);
    std::array<double, ROOM_BANDS> bands{};
    std::array<double, ROOM_WATCH_COUNT> watch{};
    int nFrames = 0;
    BandFrame frame;
    for (std::size_t n = 0; n + static_cast<std::size_t>(analyser.FrameLength()) <= sound.size();
         n += static_cast<std::size_t>(analyser.Hop())) {
        analyser.Analyse(sound.data() + n, frame);
        for (int b = 0; b < ROOM_BANDS; ++b)
            bands[b] += frame.bandPower[b];
        for (int w = 0; w < ROOM_WATCH_COUNT; ++w)
            watch[w] += frame.watchPower[w];
        ++nFrames;
    }
    BandLevels levels;
    levels.nFrames = nFrames;
    for (int b = 0; b < ROOM_BANDS; ++b)
        levels.bandDbfs[b] = PowerToDbfs(bands[b] / nFrames);
    for (int w = 0; w < ROOM_WATCH_COUNT; ++w)
        levels.watchDbfs[w] = PowerToDbfs(watch[w] / nFrames);
    return levels;
}

std::vector<float> Tone(int nRate, double dFrequency, double dAmplitude, double dSeconds)
{
    std::vector<float> sound(static_cast<std::size_t>(nRate * dSeconds));
    for (std::size_t n = 0; n < sound.size(); ++n)
        sound[n] = static_cast<float>(dAmplitude * std::sin(2.0 * std::numbers::pi * dFrequency * n / nRate));
    return sound;
}

std::vector<float> WhiteNoise(int nRate, double dRms, double dSeconds, unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> normal(0.0, dRms);
    std::vector<float> sound(static_cast<std::size_t>(nRate * dSeconds));
    for (float& sample : sound)
        sample = static_cast<float>(normal(rng));
    return sound;
}

// White noise's share of the mean square that falls in [low, high).
double WhiteBandDbfs(double dRms, int nRate, double dLow, double dHigh)
{
    return 10.0 * std::log10(dRms * dRms * (dHigh - dLow) / (nRate / 2.0) / 0.5);
}

class OctaveAnalyserAtRate : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(OctaveAnalyserAtRate, ToneAtEachCentreReadsItsLevelInItsBandAndNothingInTheOthers)
{
    const int nRate = GetParam();
    for (int b = 0; b < BandsAtRate(nRate); ++b) {
        const int nCentre = ROOM_BAND_CENTRES[static_cast<std::size_t>(b)];
        const BandLevels levels = MeanLevels(nRate, Tone(nRate, nCentre, 0.1, 2.0)); // −20 dBFS
        SCOPED_TRACE(nCentre);
        EXPECT_NEAR(levels.bandDbfs[static_cast<std::size_t>(b)], -20.0, 1.0);
        for (int other = 0; other < BandsAtRate(nRate); ++other) {
            if (std::abs(other - b) > 1) {
                EXPECT_LT(levels.bandDbfs[static_cast<std::size_t>(other)], -80.0) << "band " << other;
            }
        }
    }
}

TEST_P(OctaveAnalyserAtRate, WhiteNoiseGivesEachBandItsShareOfThePower)
{
    const int nRate = GetParam();
    const double dRms = 0.05;
    const BandLevels levels = MeanLevels(nRate, WhiteNoise(nRate, dRms, 10.0, 7));
    for (int b = 0; b < BandsAtRate(nRate); ++b) {
        const double dCentre = ROOM_BAND_CENTRES[static_cast<std::size_t>(b)];
        SCOPED_TRACE(dCentre);
        EXPECT_NEAR(levels.bandDbfs[static_cast<std::size_t>(b)],
                    WhiteBandDbfs(dRms, nRate, dCentre / std::numbers::sqrt2, dCentre * std::numbers::sqrt2), 1.0);
    }
}

// Pink noise (Voss–McCartney) puts equal power in every octave.
TEST_P(OctaveAnalyserAtRate, PinkNoiseIsFlatAcrossTheOctaves)
{
    const int nRate = GetParam();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> rows(16);
    std::vector<float> sound(static_cast<std::size_t>(nRate * 20));
    double dSum = 0.0;
    for (std::size_t n = 0; n < sound.size(); ++n) {
        const int nRow = n == 0 ? 0 : std::countr_zero(n) % 16;
        dSum -= rows[static_cast<std::size_t>(nRow)];
        rows[static_cast<std::size_t>(nRow)] = uniform(rng);
        dSum += rows[static_cast<std::size_t>(nRow)];
        sound[n] = static_cast<float>(0.01 * (dSum + uniform(rng)));
    }
    const BandLevels levels = MeanLevels(nRate, sound);
    // The generator is flat from about 100 Hz up to a few kHz at these rates.
    for (int b = 1; b <= 4; ++b)
        EXPECT_NEAR(levels.bandDbfs[static_cast<std::size_t>(b)], levels.bandDbfs[1], 1.0) << "band " << b;
}

INSTANTIATE_TEST_SUITE_P(Rates, OctaveAnalyserAtRate, ::testing::Values(44100, 48000, 96000));

TEST(OctaveAnalyser, SixteenKilohertzOnlyWhereTheRateHoldsTheWholeBand)
{
    EXPECT_EQ(BandsAtRate(44100), 7);
    EXPECT_EQ(BandsAtRate(48000), 8);
    EXPECT_EQ(BandOf(3000, 48000), 5); // 2.8–5.7 kHz: the 4 kHz band
    EXPECT_EQ(BandOf(12000, 44100), -1);
    EXPECT_EQ(BandOf(12000, 48000), 7);
}

// The watch leaves the tone's own neighbourhood out: a tone 50 dB above the
// noise in its band leaves the watched level at the noise's, where the band
// rises with the tone.
TEST(OctaveAnalyser, WatchIgnoresTheToneItselfButNotTheNoiseAroundIt)
{
    const int nRate = 48000;
    for (int nFrequency : ROOM_WATCH_FREQUENCIES) {
        const int nBand = BandOf(nFrequency, nRate);
        const int nWatch = WatchIndexOf(nFrequency);
        // −70 dBFS in the band whatever its width.
        const double dCentre = ROOM_BAND_CENTRES[static_cast<std::size_t>(nBand)];
        const double dRms = std::sqrt(0.5e-7) / std::sqrt(dCentre / std::numbers::sqrt2 / (nRate / 2.0));
        std::vector<float> sound = WhiteNoise(nRate, dRms, 6.0, 3);
        const BandLevels quiet = MeanLevels(nRate, sound);
        ASSERT_NEAR(quiet.bandDbfs[static_cast<std::size_t>(nBand)], -70.0, 1.0);
        const std::vector<float> tone = Tone(nRate, nFrequency, 0.1, 6.0);
        for (std::size_t n = 0; n < sound.size(); ++n)
            sound[n] += tone[n];
        const BandLevels withTone = MeanLevels(nRate, sound);
        SCOPED_TRACE(nFrequency);
        EXPECT_NEAR(withTone.watchDbfs[static_cast<std::size_t>(nWatch)],
                    quiet.bandDbfs[static_cast<std::size_t>(nBand)], 1.0);
        EXPECT_NEAR(withTone.bandDbfs[static_cast<std::size_t>(nBand)], -20.0, 1.0);
    }
}
