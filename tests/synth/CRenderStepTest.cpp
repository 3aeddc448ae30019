// Render steps on the virtual sound card with its clock moved by hand. The
// engine is started without its thread (StartStepped, which runs the first
// step) and the test runs each further step itself, so every step sees
// exactly the play position the test set.
#include "CStereoSynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "CBuffPos.h"
#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CScopedWaveOutBackend.h"
#include "CVirtualWaveOut.h"
#include "CWaveBuff.h"
#include "CWaveOut2.h"

namespace {

constexpr UINT kClipNotice = WM_APP + 2;
constexpr int kLatency = 3969;

// Frequency 0 gives a 44100-sample attack whose counter is the number of
// frames mixed so far.
void TuneForCounting(COscillator& osc)
{
    osc.m_dAmplitude = 0.5;
    osc.m_dFrequency = 0.0;
    osc.SetGate(TRUE);
}

class CRenderStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine.AddOscillator();
        m_pTone = m_engine.m_arOscillators[0];
        TuneForCounting(*m_pTone);
        m_engine.StartStepped();
        ASSERT_EQ(m_engine.m_bRunning, TRUE);
    }

    void Play(std::size_t nFrames)
    {
        ASSERT_EQ(m_card.Advance(nFrames), nFrames);
        m_window.RequeueDone(*m_engine.m_pWaveOut);
    }

    int Mixed() const { return m_pTone->m_nRampPos; }
    std::uint32_t Written() const { return m_engine.m_pWritePos->m_nPosition; }

    CVirtualWaveOut m_card;
    CScopedWaveOutBackend m_use{m_card};
    CNoticeRecorder m_window;
    CStereoSynthesis m_engine{&m_window, 44100};
    COscillator* m_pTone = nullptr;
};

TEST_F(CRenderStepTest, FirstStepMixesTheLatencyFromPositionZero)
{
    EXPECT_EQ(Mixed(), kLatency);
    EXPECT_EQ(Written(), static_cast<std::uint32_t>(kLatency));
    EXPECT_EQ(m_engine.m_pWritePos->m_nBuffer, 0);
    EXPECT_EQ(m_engine.m_pWritePos->m_nOffset, kLatency);
    EXPECT_EQ(m_window.Count(kClipNotice), 0u) << "nothing clipped, nothing to tell";
}

TEST_F(CRenderStepTest, EachStepMixesExactlyWhatWasPlayed)
{
    int played = 0;
    for (const int n : {441, 1, 1000, 3500, 441, 7}) {
        Play(static_cast<std::size_t>(n));
        played += n;
        m_engine.RenderStep();
        EXPECT_EQ(Mixed(), kLatency + played) << "after " << n;
        EXPECT_EQ(Written(), static_cast<std::uint32_t>(kLatency + played));
    }
}

TEST_F(CRenderStepTest, StandingPositionMixesNothing)
{
    m_engine.RenderStep();
    m_engine.RenderStep();
    EXPECT_EQ(Mixed(), kLatency);
    EXPECT_EQ(m_engine.m_nGaps, 0u);
}

TEST_F(CRenderStepTest, TargetBehindTheWriteCursorMovesTheCursorBack)
{
    m_engine.m_pWritePos->SetPosition(5000);
    m_engine.RenderStep();
    EXPECT_EQ(Mixed(), kLatency);
    EXPECT_EQ(Written(), static_cast<std::uint32_t>(kLatency));
    EXPECT_EQ(m_engine.m_pWritePos->m_nOffset, kLatency);
}

// Taking a failed query as position 0 would move the cursor back and mix the
// same stretch again; it counts as no progress instead.
TEST_F(CRenderStepTest, FailedPositionQueryCountsAsNoProgress)
{
    Play(441);
    m_engine.RenderStep();
    m_card.FailCall(CVirtualWaveOut::ECall::Position, MMSYSERR_ERROR);
    Play(441);
    m_engine.RenderStep();
    EXPECT_EQ(Written(), static_cast<std::uint32_t>(kLatency + 441));
    EXPECT_EQ(Mixed(), kLatency + 441);
    m_card.ClearFailures();
    m_engine.RenderStep();
    EXPECT_EQ(Written(), static_cast<std::uint32_t>(kLatency + 882));
    EXPECT_EQ(Mixed(), kLatency + 882);
}

// The notice is posted when the value changes, not at every step.
TEST_F(CRenderStepTest, ClipNoticeCarriesTheLastMixedBlock)
{
    m_pTone->m_nWaveform = 3;    // +1 at phase 0
    m_pTone->m_dAmplitude = 1e9; // clips even in the attack's first samples
    Play(441);
    m_engine.RenderStep();
    m_engine.RenderStep(); // nothing mixed
    m_pTone->m_dAmplitude = 0.5;
    Play(441);
    m_engine.RenderStep();
    std::vector<WPARAM> carried;
    for (const auto& notice : m_window.Notices(kClipNotice))
        carried.push_back(notice.wParam);
    EXPECT_EQ(carried, (std::vector<WPARAM>{1, 0}));
}

TEST_F(CRenderStepTest, StartAfterStopBeginsAgainAtPositionZero)
{
    Play(10000);
    m_engine.RenderStep();
    m_engine.Stop();
    EXPECT_FALSE(m_card.IsOpen());
    EXPECT_EQ(m_engine.m_bRunning, FALSE);
    const int before = Mixed();
    m_engine.StartStepped();
    ASSERT_EQ(m_engine.m_bRunning, TRUE);
    EXPECT_EQ(Written(), static_cast<std::uint32_t>(kLatency));
    EXPECT_EQ(m_engine.m_pWritePos->m_nOffset, kLatency);
    EXPECT_EQ(Mixed(), before + kLatency);
}

// What the card played equals what MixFrames gives on its own for the same
// tone, the same gate and routing changes before the same blocks: the ring
// positions, the wrap and the re-queueing lose and repeat nothing.
TEST_F(CRenderStepTest, PlayedStreamEqualsTheDirectMix)
{
    const int kSteps = 100; // 100 × 441 frames: past the 32768-frame ring
    const std::function<void(int, CStereoSynthesis&)> script = [](int step, CStereoSynthesis& engine) {
        COscillator& osc = *engine.m_arOscillators[0];
        switch (step) {
        case 0:
            osc.m_dFrequency = 1000.0;
            osc.m_dAmplitude = 0.25;
            osc.SetGate(TRUE);
            engine.m_bRightChannel = FALSE;
            break;
        case 20:
            osc.SetGate(FALSE);
            break;
        case 45:
            osc.m_dFrequency = 3000.0;
            osc.SetGate(TRUE);
            break;
        case 70:
            engine.m_bLeftChannel = FALSE;
            engine.m_bRightChannel = TRUE;
            osc.m_dAmplitude = 0.9;
            break;
        default:
            break;
        }
    };

    // Started again so that the first step already mixes the scripted tone.
    m_engine.Stop();
    script(0, m_engine);
    m_engine.StartStepped();
    for (int step = 1; step <= kSteps; ++step) {
        Play(441);
        script(step, m_engine);
        m_engine.RenderStep();
    }
    const std::size_t nPlayed = 441u * kSteps;
    m_engine.Stop();
    const std::vector<std::int16_t> played = m_card.PlayedFrames();
    ASSERT_EQ(played.size(), 2 * nPlayed);
    EXPECT_EQ(m_card.StarvedFrames(), 0u);

    CStereoSynthesis direct(nullptr, 44100);
    direct.AddOscillator();
    TuneForCounting(*direct.m_arOscillators[0]);
    std::vector<std::int16_t> expected;
    for (int step = 0; step <= kSteps; ++step) {
        script(step, direct);
        const int n = step == 0 ? kLatency : 441;
        direct.MixFrames(n);
        expected.insert(expected.end(), direct.m_pPcmBuffer, direct.m_pPcmBuffer + 2 * n);
    }
    expected.resize(played.size());
    for (std::size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], expected[i]) << "frame " << i / 2 << (i % 2 == 0 ? " left" : " right");
}

} // namespace

// A step that comes after the card has played past what was written: the
// frames it missed play as silence, never what the ring held a lap earlier,
// and the step is counted as a gap. Then the tone goes on.
TEST_F(CRenderStepTest, LateStepLeavesSilenceNotAnOldLap)
{
    m_pTone->m_dFrequency = 1000.0;
    for (int i = 0; i < 160; ++i) { // two laps of the 32768-frame ring: every slot held tone
        Play(441);
        m_engine.RenderStep();
    }
    const std::uint32_t nWritten = Written();
    const std::size_t nPlayedBefore = m_card.PlayedFrames().size() / 2;
    Play(static_cast<std::size_t>(kLatency) + 3000); // the render thread stalls past its lead
    std::vector<std::int16_t> played = m_card.PlayedFrames();
    ASSERT_EQ(nPlayedBefore + kLatency, nWritten);
    for (std::size_t i = nWritten; i < played.size() / 2; ++i)
        ASSERT_EQ(played[2 * i], 0) << "frame " << i << " was never written in this lap";
    EXPECT_EQ(m_engine.m_nGaps, 0u);
    m_engine.RenderStep();
    EXPECT_EQ(m_engine.m_nGaps, 1u);
    Play(2000);
    played = m_card.PlayedFrames();
    bool bTone = false;
    for (std::size_t i = played.size() - 200; i < played.size(); i += 2)
        bTone = bTone || played[i] != 0;
    EXPECT_TRUE(bTone) << "the tone is back";
}

// A stop after a step that came late (or was held back for a tick) finds too
// few frames written for its fade: it writes them itself, so the tone still
// fades out instead of stopping dead where the step left off.
TEST_F(CRenderStepTest, StopAfterALateStepStillFadesTheTone)
{
    m_pTone->m_dFrequency = 1000.0;
    m_pTone->SetGate(TRUE); // the attack of a 1 kHz tone, not the counting one
    for (int i = 0; i < 20; ++i) {
        Play(441);
        m_engine.RenderStep();
    }
    Play(kLatency - 200); // the render thread stalls until 200 frames are left
    const auto nPlayed = static_cast<std::uint32_t>(m_card.Position());
    m_engine.Stop();

    // The ring from the play position on: the tone, its fade, then silence.
    const CWaveBuff& ring = *m_engine.m_pWaveOut->m_pBuff;
    const std::uint32_t nPerBuffer = static_cast<std::uint32_t>(ring.m_nBufferSize / 4);
    const auto Left = [&](std::uint32_t n) {
        std::int16_t v = 0;
        std::memcpy(&v, ring.m_ppData[n / nPerBuffer % ring.m_nBufferCount] + n % nPerBuffer * 4, sizeof v);
        return v;
    };
    std::uint32_t nEnd = nPlayed;
    for (std::uint32_t n = nPlayed; n < nPlayed + kLatency; ++n)
        nEnd = Left(n) != 0 ? n + 1 : nEnd;
    const auto PeakOfMs = [&](std::uint32_t end) {
        int peak = 0;
        for (std::uint32_t n = end - 44; n < end; ++n)
            peak = std::max(peak, std::abs(static_cast<int>(Left(n))));
        return peak;
    };
    ASSERT_GT(nEnd, nPlayed + 441) << "the tone goes on past the late step";
    EXPECT_GT(PeakOfMs(nEnd - 441), 16000) << "full level 10 ms before the end";
    EXPECT_LT(PeakOfMs(nEnd), 16000 / 4) << "the last millisecond is faded";
}

// A gate change for a frame already written acts at the first frame still to
// be written, and is counted.
TEST_F(CRenderStepTest, GateChangeForAWrittenFrameActsAtOnceAndIsCounted)
{
    m_pTone->m_dFrequency = 1000.0;
    m_engine.SetGateAt(m_pTone, 100, FALSE);
    EXPECT_EQ(m_engine.CommandedGate(m_pTone), FALSE);
    EXPECT_EQ(m_pTone->m_bGate, TRUE) << "not before the render thread gets to it";
    Play(441);
    m_engine.RenderStep();
    EXPECT_EQ(m_engine.m_nLateGates, 1u);
    EXPECT_EQ(m_pTone->m_bGate, FALSE);
    EXPECT_EQ(m_pTone->m_nRampPos, 441) << "the release began with the block";
}
