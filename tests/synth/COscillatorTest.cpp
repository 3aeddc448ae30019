#include "COscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kLn1e6 = 13.815510558;
constexpr double kTwoPi = 6.283185307179586476925;

std::vector<float> RenderBlock(COscillator& osc, int nFrames)
{
    std::vector<float> mix(static_cast<size_t>(nFrames), 0.0f);
    osc.Render(mix.data(), nFrames);
    return mix;
}

// A square wave at frequency 0 sits at +1 from phase 0 on, so what is rendered
// is the envelope alone. The ramp keeps the length SetGate computed for
// nRampFrequency, which lets one pick L freely.
struct EnvelopeProbe {
    COscillator osc;
    double rampFrequency;
    int length;

    EnvelopeProbe(int nRate, double dRampFrequency) : osc(nRate), rampFrequency(dRampFrequency), length(0)
    {
        osc.m_nWaveform = 3;
        osc.m_dAmplitude = 1.0;
        Gate(TRUE);
        length = osc.m_nRampLength;
    }

    void Gate(BOOL bOn)
    {
        osc.m_dFrequency = rampFrequency;
        osc.SetGate(bOn);
        osc.m_dFrequency = 0.0;
    }
};

struct RampRow {
    double frequency;
    int at44100;
    int at48000;
};

constexpr RampRow kRampTable[] = {
    {125, 7339, 7989},  {250, 6457, 7029},  {500, 5575, 6069},   {1000, 4693, 5109},
    {2000, 3811, 4149}, {3000, 3296, 3587}, {4000, 2929, 3189},  {8000, 2047, 2229},
    {12000, 1532, 1667}, {16000, 1165, 1269}, {880, 4856, 5286},
};

TEST(COscillatorTest, CreatedSustainingWithTwentyMsRamp)
{
    for (const int rate : {44100, 48000}) {
        COscillator osc(rate);
        EXPECT_EQ(osc.m_nRampLength, rate == 44100 ? 882 : 960);
        EXPECT_DOUBLE_EQ(osc.m_dRampCoef, kLn1e6 / osc.m_nRampLength);
        EXPECT_EQ(osc.m_bGate, TRUE);
        EXPECT_EQ(osc.m_bAttack, FALSE);
        EXPECT_EQ(osc.m_bRelease, FALSE);
        EXPECT_EQ(osc.m_dPhase, 0.0);
    }
}

TEST(COscillatorTest, RampLengthTableAtBothRates)
{
    for (const RampRow& row : kRampTable) {
        for (const int rate : {44100, 48000}) {
            COscillator osc(rate);
            osc.m_dFrequency = row.frequency;
            osc.SetGate(TRUE);
            const int expected = rate == 44100 ? row.at44100 : row.at48000;
            EXPECT_EQ(osc.m_nRampLength, expected) << row.frequency << " Hz at " << rate;
            EXPECT_DOUBLE_EQ(osc.m_dRampCoef, kLn1e6 / expected);
            osc.SetGate(FALSE);
            EXPECT_EQ(osc.m_nRampLength, expected) << "release, " << row.frequency << " Hz";
        }
    }
}

TEST(COscillatorTest, FrequencyZeroRampIsFixedSampleCount)
{
    for (const int rate : {44100, 48000}) {
        COscillator osc(rate);
        osc.m_dFrequency = 0.0;
        osc.SetGate(TRUE);
        EXPECT_EQ(osc.m_nRampLength, 44100);
    }
}

TEST(COscillatorTest, FrequencyWithoutUsableRampSwitchesWithinOneSample)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const double f : {40000.0, 39990.0, 96000.0, -1000.0, inf, -inf,
                           std::numeric_limits<double>::quiet_NaN(), 1e-320}) {
        EnvelopeProbe probe(44100, f);
        EXPECT_EQ(probe.length, 1) << f;
        EXPECT_TRUE(std::isfinite(probe.osc.m_dRampCoef)) << f;
        const std::vector<float> on = RenderBlock(probe.osc, 3);
        EXPECT_FLOAT_EQ(on[0], 1e-6f) << f;
        EXPECT_EQ(on[1], 1.0f) << f;
        EXPECT_EQ(probe.osc.m_bAttack, FALSE);
    }
}

TEST(COscillatorTest, NonFiniteFrequencyHoldsPhaseInsteadOfPoisoningIt)
{
    for (const double f : {std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        COscillator osc(44100);
        osc.m_dAmplitude = 1.0;
        osc.m_dFrequency = 1000.0;
        RenderBlock(osc, 10);
        const double phase = osc.m_dPhase;
        osc.m_dFrequency = f;
        for (const float s : RenderBlock(osc, 64))
            EXPECT_TRUE(std::isfinite(s)) << f;
        EXPECT_EQ(osc.m_dPhase, phase) << f;
    }
}

// k = 0, L/2, L−1, L, L+1 for both ramps, each in one block and split over
// blocks so that m_nRampPos carries k across calls.
TEST(COscillatorTest, EnvelopeAtRampLandmarks)
{
    for (const double rampFrequency : {1000.0, 16000.0}) {
        for (const int block : {1, 441, 100000}) {
            for (const BOOL gate : {TRUE, FALSE}) {
                EnvelopeProbe probe(44100, rampFrequency);
                const int L = probe.length;
                if (gate == FALSE) {
                    RenderBlock(probe.osc, L + 1); // let the attack finish
                    probe.Gate(FALSE);
                }
                std::vector<float> out;
                while (static_cast<int>(out.size()) < L + 2) {
                    const std::vector<float> b = RenderBlock(probe.osc, block);
                    out.insert(out.end(), b.begin(), b.end());
                }
                auto expected = [&](int k) -> float {
                    if (gate == TRUE)
                        return k >= L ? 1.0f : static_cast<float>(std::exp((k - L) * kLn1e6 / L));
                    return k > L ? 0.0f : static_cast<float>(std::exp(-k * kLn1e6 / L));
                };
                for (const int k : {0, L / 2, L - 1, L, L + 1})
                    EXPECT_EQ(out[static_cast<size_t>(k)], expected(k))
                        << "gate " << gate << " k " << k << " L " << L << " block " << block;
                EXPECT_NEAR(out[0], gate == TRUE ? 1e-6f : 1.0f, 1e-9f);
                EXPECT_EQ(probe.osc.m_bAttack, FALSE);
                EXPECT_EQ(probe.osc.m_bRelease, FALSE);
            }
        }
    }
}

// A gate change during the opposite ramp keeps both flags: −120 dB at once for
// L samples; after that the gate alone decides.
TEST(COscillatorTest, GateChangeDuringRampHoldsAtMinus120dB)
{
    for (const BOOL second : {FALSE, TRUE}) {
        EnvelopeProbe probe(44100, 1000.0);
        const int L = probe.length;
        if (second == TRUE) {
            RenderBlock(probe.osc, L + 1);
            probe.Gate(FALSE);
        }
        RenderBlock(probe.osc, 200); // partway into the first ramp
        probe.Gate(second);
        EXPECT_EQ(probe.osc.m_bAttack, TRUE);
        EXPECT_EQ(probe.osc.m_bRelease, TRUE);
        const std::vector<float> out = RenderBlock(probe.osc, L + 100);
        for (int k = 0; k <= L; ++k)
            ASSERT_NEAR(out[static_cast<size_t>(k)], 1e-6f, 1e-11f) << "k " << k;
        for (int k = L + 1; k < L + 100; ++k)
            ASSERT_EQ(out[static_cast<size_t>(k)], second == TRUE ? 1.0f : 0.0f) << "k " << k;
        EXPECT_EQ(probe.osc.m_bAttack, FALSE);
        EXPECT_EQ(probe.osc.m_bRelease, FALSE);
    }
}

TEST(COscillatorTest, EveryGateOnRestartsPhaseAtZero)
{
    COscillator osc(44100);
    osc.m_dAmplitude = 1.0;
    osc.m_dFrequency = 1000.0;
    osc.SetGate(TRUE);
    const std::vector<float> first = RenderBlock(osc, 8000);
    for (const int rendered : {37, 441, 8000}) {
        RenderBlock(osc, rendered);
        EXPECT_NE(osc.m_dPhase, 0.0);
        osc.SetGate(TRUE); // while sounding
        EXPECT_EQ(osc.m_dPhase, 0.0);
        EXPECT_EQ(RenderBlock(osc, 8000), first) << "after " << rendered;
    }
}

TEST(COscillatorTest, SineFollowsPhaseAndIsReducedPerBlock)
{
    COscillator osc(48000);
    osc.m_dAmplitude = 0.5;
    osc.m_dFrequency = 1000.0;
    const double inc = kTwoPi / (48000 / 1000.0);
    const std::vector<float> out = RenderBlock(osc, 1000);
    for (int i = 0; i < 1000; i += 7)
        EXPECT_NEAR(out[static_cast<size_t>(i)], 0.5 * std::sin(i * inc), 1e-6);
    EXPECT_GE(osc.m_dPhase, 0.0);
    EXPECT_LT(osc.m_dPhase, kTwoPi);
    EXPECT_NEAR(osc.m_dPhase, std::fmod(1000 * inc, kTwoPi), 1e-9);
}

TEST(COscillatorTest, FrequencyChangeDuringRampTakesEffectNextBlockKeepingRamp)
{
    COscillator osc(44100);
    osc.m_dAmplitude = 1.0;
    osc.m_dFrequency = 1000.0;
    osc.SetGate(TRUE);
    const int L = osc.m_nRampLength;
    RenderBlock(osc, 441);
    const double phase = osc.m_dPhase;
    osc.m_dFrequency = 2000.0;
    const std::vector<float> out = RenderBlock(osc, 441);
    EXPECT_EQ(osc.m_nRampLength, L);
    EXPECT_EQ(osc.m_nRampPos, 882);
    const double inc = kTwoPi / (44100 / 2000.0);
    for (const int i : {0, 10, 100, 440}) {
        const int k = 441 + i;
        const double env = std::exp((k - L) * kLn1e6 / L);
        EXPECT_NEAR(out[static_cast<size_t>(i)], env * std::sin(phase + i * inc), 1e-6) << i;
    }
}

TEST(COscillatorTest, FrequencyZeroHoldsPhase)
{
    COscillator osc(44100);
    osc.m_dAmplitude = 1.0;
    osc.m_dFrequency = 1000.0;
    RenderBlock(osc, 13);
    const double phase = osc.m_dPhase;
    osc.m_dFrequency = 0.0;
    const std::vector<float> out = RenderBlock(osc, 500);
    EXPECT_EQ(osc.m_dPhase, phase);
    for (const float s : out)
        ASSERT_EQ(s, static_cast<float>(std::sin(phase)));
}

TEST(COscillatorTest, AmplitudeZeroIsSilentButPhaseAndRampAdvance)
{
    COscillator osc(44100);
    osc.m_dAmplitude = 0.0;
    osc.m_dFrequency = 1000.0;
    osc.SetGate(TRUE);
    for (const float s : RenderBlock(osc, 400))
        ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(osc.m_nRampPos, 400);
    EXPECT_NEAR(osc.m_dPhase, std::fmod(400 * kTwoPi / 44.1, kTwoPi), 1e-9);
}

TEST(COscillatorTest, RenderAddsSoTwoOscillatorsSum)
{
    COscillator a(44100);
    COscillator b(44100);
    a.m_dAmplitude = 0.25;
    a.m_dFrequency = 1000.0;
    b.m_dAmplitude = 0.5;
    b.m_dFrequency = 3000.0;
    COscillator aAlone(44100);
    COscillator bAlone(44100);
    aAlone.m_dAmplitude = 0.25;
    aAlone.m_dFrequency = 1000.0;
    bAlone.m_dAmplitude = 0.5;
    bAlone.m_dFrequency = 3000.0;
    std::vector<float> mix(300, 0.125f);
    a.Render(mix.data(), 300);
    b.Render(mix.data(), 300);
    const std::vector<float> sa = RenderBlock(aAlone, 300);
    const std::vector<float> sb = RenderBlock(bAlone, 300);
    for (size_t i = 0; i < mix.size(); ++i)
        ASSERT_EQ(mix[i], (0.125f + sa[i]) + sb[i]) << i;
}

struct ShapeRow {
    int waveform;
    double phase;
    double value;
};

TEST(COscillatorTest, WaveformShapes)
{
    constexpr double pi = kTwoPi / 2;
    const ShapeRow rows[] = {
        {1, 0.0, 0.0},      {1, pi / 4, 0.5},       {1, pi / 2, 1.0},  {1, pi, 0.0},
        {1, 3 * pi / 2, -1.0}, {1, 7 * pi / 4, -0.5}, {2, 0.0, 0.0},   {2, pi / 2, -0.5},
        {2, pi, 1.0},       {2, 3 * pi / 2, 0.5},   {3, 0.0, 1.0},     {3, pi / 2, 1.0},
        {3, pi, -1.0},      {3, 3 * pi / 2, -1.0},  {0, pi / 2, 1.0},
    };
    for (const ShapeRow& row : rows) {
        COscillator osc(44100);
        osc.m_nWaveform = row.waveform;
        osc.m_dAmplitude = 1.0;
        osc.m_dFrequency = 0.0;
        osc.m_dPhase = row.phase;
        EXPECT_NEAR(RenderBlock(osc, 1)[0], row.value, 1e-6)
            << "waveform " << row.waveform << " phase " << row.phase;
        if (row.waveform == 1) {
            EXPECT_NEAR(COscillator::Triangle(row.phase + kTwoPi), row.value, 1e-12);
        }
    }
}

} // namespace
