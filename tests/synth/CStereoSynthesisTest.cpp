#include "CStereoSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CAllocationFault.h"
#include "CBuffPos.h"
#include "COscillator.h"
#include "CWaveOut2.h"
#include "MessageBox.h"

namespace {

constexpr char kOutOfMemory[] = "メモリが足りません。";

class CStereoSynthesisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxPresenter([this](const std::string& text, UINT) { m_boxes.push_back(text); });
    }
    void TearDown() override
    {
        CAllocationFault::FailNth(0);
        SetMessageBoxPresenter(nullptr);
    }

    // A square wave at frequency 0 holds +1 from phase 0: the oscillator
    // contributes exactly its amplitude to every sample.
    static COscillator& AddConstant(CStereoSynthesis& engine, double dAmplitude)
    {
        engine.AddOscillator();
        COscillator& osc = *engine.m_arOscillators.back();
        osc.m_nWaveform = 3;
        osc.m_dFrequency = 0.0;
        osc.m_dAmplitude = dAmplitude;
        return osc;
    }

    std::vector<std::string> m_boxes;
};

TEST_F(CStereoSynthesisTest, ConstructedWithTheFixedSettings)
{
    struct Row {
        int rate, latency, mixFrames;
    };
    for (const Row row : {Row{44100, 3969, 882 * 256}, Row{48000, 4320, 960 * 256}}) {
        CStereoSynthesis engine(nullptr, row.rate);
        EXPECT_EQ(engine.m_nLatency, row.latency);
        EXPECT_EQ(engine.m_nMixFrames, row.mixFrames);
        EXPECT_EQ(engine.m_nBufferSize, 32768);
        EXPECT_EQ(engine.m_nBufferCount, 4);
        EXPECT_EQ(engine.m_nSleepMs, 10);
        EXPECT_EQ(engine.m_uDeviceID, WAVE_MAPPER);
        EXPECT_EQ(engine.m_wfx.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(engine.m_wfx.nChannels, 2);
        EXPECT_EQ(engine.m_wfx.nSamplesPerSec, static_cast<DWORD>(row.rate));
        EXPECT_EQ(engine.m_wfx.nAvgBytesPerSec, static_cast<DWORD>(row.rate * 4));
        EXPECT_EQ(engine.m_wfx.nBlockAlign, 4);
        EXPECT_EQ(engine.m_wfx.wBitsPerSample, 16);
        EXPECT_EQ(engine.m_wfx.cbSize, 0);
        EXPECT_EQ(engine.m_dGain, 1.0);
        EXPECT_EQ(engine.m_bRunning, FALSE);
        EXPECT_EQ(engine.m_bClipped, FALSE);
        EXPECT_EQ(engine.m_bLeftChannel, TRUE);
        EXPECT_EQ(engine.m_bRightChannel, TRUE);
        ASSERT_NE(engine.m_pWaveOut, nullptr);
        EXPECT_EQ(engine.m_pWaveOut->m_pFormat, &engine.m_wfx);
        ASSERT_NE(engine.m_pWritePos, nullptr);
        EXPECT_EQ(engine.m_pWritePos->m_pFormat, &engine.m_wfx);
        EXPECT_NE(engine.m_pTargetPos, nullptr);
        EXPECT_NE(engine.m_pPcmBuffer, nullptr);
        EXPECT_NE(engine.m_pMixBuffer, nullptr);
        EXPECT_TRUE(engine.m_arOscillators.empty());
    }
    EXPECT_TRUE(m_boxes.empty());
}

struct MixRow {
    const char* name;
    double first;
    double second; // NaN: no second oscillator
    double gain;
    BOOL left;
    BOOL right;
    int expectLeft;
    int expectRight;
    BOOL expectClipped;
};

TEST_F(CStereoSynthesisTest, MixFramesGainClipConvertAndRoute)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    const MixRow rows[] = {
        {"half", 0.5, none, 1.0, TRUE, TRUE, 16383, 16383, FALSE},
        {"minus half", -0.5, none, 1.0, TRUE, TRUE, -16383, -16383, FALSE},
        {"full scale", 1.0, none, 1.0, TRUE, TRUE, 32767, 32767, FALSE},
        {"minus full scale", -1.0, none, 1.0, TRUE, TRUE, -32767, -32767, FALSE},
        {"two sum", 0.25, 0.5, 1.0, TRUE, TRUE, 24575, 24575, FALSE},
        {"two sum clip", 0.75, 0.5, 1.0, TRUE, TRUE, 32767, 32767, TRUE},
        {"two sum clip low", -0.75, -0.5, 1.0, TRUE, TRUE, -32767, -32767, TRUE},
        {"gain to full", 0.5, none, 2.0, TRUE, TRUE, 32767, 32767, FALSE},
        {"gain clip", 0.6, none, 2.0, TRUE, TRUE, 32767, 32767, TRUE},
        {"left only", 0.5, none, 1.0, TRUE, FALSE, 16383, 0, FALSE},
        {"right only", 0.5, none, 1.0, FALSE, TRUE, 0, 16383, FALSE},
        {"neither", 0.5, none, 1.0, FALSE, FALSE, 0, 0, FALSE},
        {"flag 2 is off", 0.5, none, 1.0, 2, -1, 0, 0, FALSE},
        {"nan amplitude", none, none, 1.0, TRUE, TRUE, 0, 0, FALSE},
    };
    for (const MixRow& row : rows) {
        CStereoSynthesis engine(nullptr, 44100);
        AddConstant(engine, row.first);
        if (!std::isnan(row.second))
            AddConstant(engine, row.second);
        engine.m_dGain = row.gain;
        engine.m_bLeftChannel = row.left;
        engine.m_bRightChannel = row.right;
        engine.MixFrames(441);
        for (int i : {0, 440}) {
            EXPECT_EQ(engine.m_pPcmBuffer[2 * i], row.expectLeft) << row.name;
            EXPECT_EQ(engine.m_pPcmBuffer[2 * i + 1], row.expectRight) << row.name;
        }
        EXPECT_EQ(engine.m_bClipped, row.expectClipped) << row.name;
    }
}

TEST_F(CStereoSynthesisTest, ClippedReportsTheLastBlockOnly)
{
    CStereoSynthesis engine(nullptr, 44100);
    COscillator& osc = AddConstant(engine, 1.5);
    engine.MixFrames(10);
    EXPECT_EQ(engine.m_bClipped, TRUE);
    osc.m_dAmplitude = 0.5;
    engine.MixFrames(10);
    EXPECT_EQ(engine.m_bClipped, FALSE);
}

// A silenced route still renders: the oscillator moves on while unheard.
TEST_F(CStereoSynthesisTest, SilentRouteStillAdvancesTheOscillator)
{
    CStereoSynthesis engine(nullptr, 44100);
    engine.AddOscillator();
    COscillator& osc = *engine.m_arOscillators[0];
    osc.m_dAmplitude = 1.0;
    osc.m_dFrequency = 1000.0;
    engine.m_bLeftChannel = FALSE;
    engine.m_bRightChannel = FALSE;
    engine.MixFrames(100);
    EXPECT_NE(osc.m_dPhase, 0.0);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(engine.m_pPcmBuffer[i], 0);
}

TEST_F(CStereoSynthesisTest, ReleasedOscillatorIsSkippedAndKeepsItsPhase)
{
    CStereoSynthesis engine(nullptr, 44100);
    engine.AddOscillator();
    COscillator& osc = *engine.m_arOscillators[0];
    osc.m_dAmplitude = 1.0;
    osc.m_dFrequency = 1000.0;
    osc.SetGate(TRUE);
    engine.MixFrames(5000);
    osc.SetGate(FALSE);
    engine.MixFrames(osc.m_nRampLength + 1);
    ASSERT_EQ(osc.m_bRelease, FALSE);
    const double phase = osc.m_dPhase;
    engine.MixFrames(441);
    EXPECT_EQ(osc.m_dPhase, phase);
    for (int i = 0; i < 2 * 441; ++i)
        ASSERT_EQ(engine.m_pPcmBuffer[i], 0);
}

TEST_F(CStereoSynthesisTest, AddOscillatorCreatesOneInItsStateAtCreation)
{
    CStereoSynthesis engine(nullptr, 48000);
    engine.AddOscillator();
    engine.AddOscillator();
    ASSERT_EQ(engine.m_arOscillators.size(), 2u);
    const COscillator& osc = *engine.m_arOscillators[1];
    EXPECT_EQ(osc.m_nSampleRate, 48000);
    EXPECT_EQ(osc.m_nRampLength, 960);
    EXPECT_EQ(osc.m_bGate, TRUE);
    engine.RemoveAllOscillators();
    EXPECT_TRUE(engine.m_arOscillators.empty());
}

TEST_F(CStereoSynthesisTest, AddOscillatorOutOfMemoryLeavesTheListAlone)
{
    CStereoSynthesis engine(nullptr, 44100);
    engine.AddOscillator();
    CAllocationFault::FailNth(1);
    engine.AddOscillator();
    EXPECT_EQ(engine.m_arOscillators.size(), 1u);
    EXPECT_EQ(m_boxes, std::vector<std::string>{kOutOfMemory});
}

// Each of the five pieces in turn fails; the ones before it exist, the rest
// stay null, and every operation and the destructor cope.
TEST_F(CStereoSynthesisTest, PartlyBuiltEngineSkipsMissingPieces)
{
    for (int failing = 1; failing <= 5; ++failing) {
        m_boxes.clear();
        CAllocationFault::FailNth(failing);
        {
            CStereoSynthesis engine(nullptr, 44100);
            EXPECT_EQ(m_boxes, std::vector<std::string>{kOutOfMemory}) << failing;
            const bool exists[] = {engine.m_pWaveOut != nullptr, engine.m_pWritePos != nullptr,
                                   engine.m_pTargetPos != nullptr, engine.m_pPcmBuffer != nullptr,
                                   engine.m_pMixBuffer != nullptr};
            for (int piece = 1; piece <= 5; ++piece)
                EXPECT_EQ(exists[piece - 1], piece < failing) << "piece " << piece << ", failing " << failing;
            engine.AddOscillator();
            EXPECT_EQ(engine.m_arOscillators.size(), 1u);
            engine.Start();
            EXPECT_EQ(engine.m_bRunning, FALSE);
            engine.RenderStep();
            engine.MixFrames(441);
            engine.Stop();
        }
        EXPECT_EQ(m_boxes.size(), 1u) << failing;
    }
}

TEST_F(CStereoSynthesisTest, DamagedRatesDoNotOverflow)
{
    for (const int rate : {-44100, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        m_boxes.clear();
        CStereoSynthesis engine(nullptr, rate);
        EXPECT_EQ(m_boxes, std::vector<std::string>{kOutOfMemory}) << rate;
        EXPECT_EQ(engine.m_pMixBuffer, nullptr);
    }
}

} // namespace
