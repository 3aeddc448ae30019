// The engine dithers exactly the frames in which a tone below the slider's
// floor sounds; every other frame keeps the samples truncation always gave.
#include "CStereoSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "COscillator.h"
#include "CPcmQuantizer.h"
#include "SignalAnalysis.h"

namespace {

constexpr int kRate = 44100;

COscillator& AddTone(CStereoSynthesis& engine, double dAmplitude, double dFrequency)
{
    engine.AddOscillator();
    COscillator& osc = *engine.m_arOscillators.back();
    osc.m_dAmplitude = dAmplitude;
    osc.m_dFrequency = dFrequency;
    return osc;
}

// Frames of the last block whose left sample is not the truncated mix.
int DitheredFrames(const CStereoSynthesis& engine, int nFrom, int nTo)
{
    int n = 0;
    for (int i = nFrom; i < nTo; ++i)
        n += engine.m_pPcmBuffer[2 * i] != CPcmQuantizer::Exact(engine.m_pMixBuffer[i]) ? 1 : 0;
    return n;
}

bool IsSilent(const CStereoSynthesis& engine, int nFrom, int nTo)
{
    for (int i = nFrom; i < nTo; ++i) {
        if (engine.m_pPcmBuffer[2 * i] != 0 || engine.m_pPcmBuffer[2 * i + 1] != 0)
            return false;
    }
    return true;
}

TEST(CDitherTest, TonesAtOrAboveTheFloorKeepTheirExactSamples)
{
    struct Row {
        const char* what;
        double first;
        double second; // 0: no second oscillator
        bool bSecondSounds;
    };
    const Row rows[] = {
        {"at the floor", CStereoSynthesis::DITHER_BELOW, 0.0, false},
        {"just above the floor", 0.0011, 0.0, false},
        {"a channel tone", 0.1, 0.0, false},
        {"full scale", 1.0, 0.0, false},
        {"sounding at amplitude 0", 0.0, 0.0, false},
        {"beside a quiet tone whose release has ended", 0.1, 0.0005, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CStereoSynthesis engine(nullptr, kRate);
        AddTone(engine, row.first, 1000.0);
        if (row.second != 0.0) {
            COscillator& quiet = AddTone(engine, row.second, 250.0);
            quiet.SetGate(FALSE);
            quiet.EndRelease();
        }
        engine.MixFrames(4410);
        EXPECT_EQ(DitheredFrames(engine, 0, 4410), 0);
    }
}

TEST(CDitherTest, AQuietToneIsDitheredFromItsGateToTheEndOfItsRelease)
{
    CStereoSynthesis engine(nullptr, kRate);
    COscillator& osc = AddTone(engine, 0.0005, 1000.0);
    osc.SetGate(FALSE);
    osc.EndRelease();
    engine.MixFrames(441);
    EXPECT_TRUE(IsSilent(engine, 0, 441)) << "no tone, no noise";

    osc.SetGate(TRUE);
    engine.MixFrames(4410);
    EXPECT_GT(DitheredFrames(engine, 0, 4410), 1000);
    for (int i = 0; i < 4410; ++i)
        ASSERT_LE(std::fabs(engine.m_pPcmBuffer[2 * i] - 32767.0 * engine.m_pMixBuffer[i]), 1.5) << i;

    // The release's last sample is its frame nRamp: after it, silence.
    osc.SetGate(FALSE);
    const int nRamp = osc.m_nRampLength;
    engine.MixFrames(nRamp + 441);
    EXPECT_GT(DitheredFrames(engine, 0, nRamp), nRamp / 4);
    EXPECT_TRUE(IsSilent(engine, nRamp + 1, nRamp + 441));

    // Beside it, a louder tone is dithered for as long as the quiet one sounds.
    AddTone(engine, 0.1, 3000.0);
    engine.MixFrames(441);
    EXPECT_EQ(DitheredFrames(engine, 0, 441), 0);
    osc.SetGate(TRUE);
    engine.MixFrames(4410);
    EXPECT_GT(DitheredFrames(engine, 0, 4410), 1000);
}

// Truncated, a tone one step high or less would be silence (−90 dBFS is one
// step); rounded with dither, its level over a couple of seconds is the one set.
TEST(CDitherTest, QuietTonesKeepTheirLevel)
{
    constexpr int kFrames = 2 * kRate;
    for (const double dDbfs : {-70.0, -90.0, -100.0}) {
        for (const double dFrequency : {125.0, 16000.0}) {
            SCOPED_TRACE(testing::Message() << dDbfs << " dBFS at " << dFrequency << " Hz");
            CStereoSynthesis engine(nullptr, kRate);
            AddTone(engine, std::pow(10.0, dDbfs / 20.0), dFrequency);
            engine.MixFrames(kFrames);
            std::vector<double> left;
            for (int i = 0; i < kFrames; ++i)
                left.push_back(engine.m_pPcmBuffer[2 * i]);
            EXPECT_NEAR(SineAmplitudeTrack(left, dFrequency, kRate, left.size(), left.size()).front(), dDbfs, 0.3);
        }
    }
}

} // namespace
