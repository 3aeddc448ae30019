// The engine's burst report says what it played: each burst's first and end
// frame and its peak, checked against the frames the virtual card played, and
// a stop in the middle of a burst ends that burst where the stop's fade began.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CScopedWaveOutBackend.h"
#include "CStereoSynthesis.h"
#include "CVirtualWaveOut.h"

namespace {

constexpr int kInterval = 100;
constexpr int kBlock = 256;
constexpr double kAmplitude = 0.5;
// One step of the 16-bit output, with a little room for rounding.
constexpr double kSampleStep = 1.5 / 32767.0;

// The largest sample the oscillator gives over the first nFrames of a burst.
double ReferencePeak(int nRate, double dFrequency, int nFrames)
{
    COscillator osc(nRate);
    osc.m_dFrequency = dFrequency;
    osc.m_dAmplitude = kAmplitude;
    osc.SetGate(TRUE);
    std::vector<float> mix(static_cast<std::size_t>(nFrames), 0.0f);
    osc.Render(mix.data(), nFrames);
    double dPeak = 0.0;
    for (const float s : mix)
        dPeak = std::max(dPeak, std::fabs(static_cast<double>(s)));
    return dPeak;
}

class CBurstReportTest : public ::testing::TestWithParam<std::tuple<int, double>> {
protected:
    int Rate() const { return std::get<0>(GetParam()); }
    double Frequency() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        m_pEngine = std::make_unique<CStereoSynthesis>(&m_window, Rate());
        m_pEngine->AddOscillator();
        m_pTone = m_pEngine->m_arOscillators[0];
        m_pTone->m_dFrequency = Frequency();
        m_pTone->m_dAmplitude = kAmplitude;
        m_pTone->SetGate(FALSE);
        m_pTone->EndRelease();
        m_pEngine->m_bRightChannel = FALSE;
        m_pEngine->m_nTickInterval = kInterval;
        m_pEngine->StartStepped();
        ASSERT_EQ(m_pEngine->m_bRunning, TRUE);
    }

    void PlayUntil(std::uint32_t nPosition)
    {
        while (m_card.Position() + static_cast<std::uint64_t>(kBlock) <= nPosition) {
            ASSERT_EQ(m_card.Advance(kBlock), static_cast<std::size_t>(kBlock));
            m_window.RequeueDone(*m_pEngine->m_pWaveOut);
            m_pEngine->RenderStep();
        }
    }

    // Ticks 1 … nTicks of a manual presentation whose tone starts off: on, off, update.
    void PlayTicks(int nTicks)
    {
        const auto nLead = static_cast<std::uint32_t>(m_pEngine->m_nLatency);
        for (int k = 1; k <= nTicks; ++k) {
            PlayUntil(m_pEngine->TickFrame(k) - nLead);
            if (k % 3 != 0)
                m_pEngine->SetGateAt(m_pTone, m_pEngine->TickFrame(k), k % 3 == 1);
            m_pEngine->EndTick(k);
        }
    }

    std::vector<BurstReport> Report() const
    {
        BurstReport bursts[CBurstLog::kCapacity];
        const int n = m_pTone->m_Bursts.Read(bursts);
        return {bursts, bursts + n};
    }

    double PlayedPeak(std::uint32_t nFrom, std::uint32_t nTo) const
    {
        const std::vector<std::int16_t> played = m_card.PlayedFrames();
        int nPeak = 0;
        for (std::size_t i = nFrom; i < nTo; ++i)
            nPeak = std::max(nPeak, std::abs(static_cast<int>(played[2 * i])));
        return nPeak / 32767.0;
    }

    CVirtualWaveOut m_card;
    CScopedWaveOutBackend m_use{m_card};
    CNoticeRecorder m_window;
    std::unique_ptr<CStereoSynthesis> m_pEngine;
    COscillator* m_pTone = nullptr;
};

TEST_P(CBurstReportTest, EachBurstReportsItsFramesAndThePeakItPlayed)
{
    PlayTicks(12);
    PlayUntil(m_pEngine->TickFrame(13));
    const std::vector<BurstReport> bursts = Report();
    ASSERT_EQ(bursts.size(), 4u);
    for (std::size_t b = 0; b < bursts.size(); ++b) {
        SCOPED_TRACE(b);
        const int k = 3 * static_cast<int>(b) + 1;
        EXPECT_EQ(bursts[b].nStartFrame, m_pEngine->TickFrame(k));
        EXPECT_EQ(bursts[b].nEndFrame, m_pEngine->TickFrame(k + 1));
        EXPECT_EQ(bursts[b].end, EBurstEnd::Gate);
        EXPECT_DOUBLE_EQ(bursts[b].dAmplitude, kAmplitude);
        EXPECT_NEAR(bursts[b].dPeak, PlayedPeak(bursts[b].nStartFrame, bursts[b].nEndFrame), kSampleStep);
    }
    // 120 dB of attack over 166 ms at 125 Hz, over 66 ms at 4000 Hz: a 100 ms
    // burst reaches its amplitude only at the high tone.
    if (Frequency() < 200.0)
        EXPECT_LT(bursts[0].dPeak, kAmplitude / 100.0);
    else
        EXPECT_GT(bursts[0].dPeak, kAmplitude * 0.99);
}

TEST_P(CBurstReportTest, AStopDuringABurstEndsItWhereTheFadeBegan)
{
    PlayTicks(6);
    // Half-way into the third burst, which the render step has written beyond.
    const std::uint32_t nStart = m_pEngine->TickFrame(7);
    m_pEngine->SetGateAt(m_pTone, nStart, TRUE);
    m_pEngine->EndTick(7);
    PlayUntil(nStart + static_cast<std::uint32_t>(Rate() / 20));
    m_pEngine->Stop();

    const std::vector<BurstReport> bursts = Report();
    ASSERT_EQ(bursts.size(), 3u);
    const BurstReport& cut = bursts.back();
    EXPECT_EQ(cut.nStartFrame, nStart);
    EXPECT_EQ(cut.end, EBurstEnd::Stop);
    EXPECT_EQ(cut.nEndFrame, m_pEngine->StopFrame());
    ASSERT_GT(cut.nEndFrame, cut.nStartFrame);
    const double dExpected = ReferencePeak(Rate(), Frequency(), static_cast<int>(cut.nEndFrame - cut.nStartFrame));
    EXPECT_NEAR(cut.dPeak, dExpected, 1e-6);
    EXPECT_EQ(bursts[1].end, EBurstEnd::Gate);
}

TEST_P(CBurstReportTest, BurstsThatHadNotBegunAtTheStopAreNotReported)
{
    PlayTicks(3);
    // A tick whose burst lies beyond everything written when the stop comes.
    m_pEngine->SetGateAt(m_pTone, m_pEngine->TickFrame(8), TRUE);
    m_pEngine->Stop();
    const std::vector<BurstReport> bursts = Report();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].end, EBurstEnd::Gate);
}

INSTANTIATE_TEST_SUITE_P(RatesAndFrequencies, CBurstReportTest,
                         ::testing::Combine(::testing::Values(44100, 48000), ::testing::Values(125.0, 4000.0)));

} // namespace
