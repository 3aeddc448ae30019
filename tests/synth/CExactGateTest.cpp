// Gate changes land on their exact frames, whatever the sample rate and
// however the card's clock moves between render steps. The engine runs
// stepped on the virtual card; the test plays the ticks of a manual
// presentation at 100 ms as the window would, each one when its time comes.
// The card moves at most 10 ms between steps, as it does under the render
// thread's 10 ms sleep.
#include <gtest/gtest.h>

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
constexpr double kFrequency = 1000.0;
constexpr double kAmplitude = 0.5;

// One tone burst as the engine converts it: on for nOnFrames, then released.
std::vector<std::int16_t> ReferenceBurst(int nRate, int nOnFrames)
{
    COscillator osc(nRate);
    osc.m_dFrequency = kFrequency;
    osc.m_dAmplitude = kAmplitude;
    osc.SetGate(TRUE);
    std::vector<float> mix(static_cast<std::size_t>(nOnFrames) * 3, 0.0f);
    osc.Render(mix.data(), nOnFrames);
    osc.SetGate(FALSE);
    osc.Render(mix.data() + nOnFrames, nOnFrames * 2);
    std::vector<std::int16_t> samples;
    for (const float s : mix)
        samples.push_back(static_cast<std::int16_t>(32767.0 * s));
    return samples;
}

class CExactGateTest : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    int Rate() const { return std::get<0>(GetParam()); }
    int Block() const { return std::get<1>(GetParam()); }

    void PlayUntil(std::uint32_t nPosition)
    {
        while (m_card.Position() + static_cast<std::uint64_t>(Block()) <= nPosition) {
            ASSERT_EQ(m_card.Advance(static_cast<std::size_t>(Block())), static_cast<std::size_t>(Block()));
            m_window.RequeueDone(*m_pEngine->m_pWaveOut);
            m_pEngine->RenderStep();
        }
    }

    CVirtualWaveOut m_card;
    CScopedWaveOutBackend m_use{m_card};
    CNoticeRecorder m_window;
    std::unique_ptr<CStereoSynthesis> m_pEngine;
};

TEST_P(CExactGateTest, EveryBurstStartsAndEndsOnItsTickFrame)
{
    m_pEngine = std::make_unique<CStereoSynthesis>(&m_window, Rate());
    m_pEngine->AddOscillator();
    COscillator* pTone = m_pEngine->m_arOscillators[0];
    pTone->m_dFrequency = kFrequency;
    pTone->m_dAmplitude = kAmplitude;
    pTone->SetGate(TRUE);
    m_pEngine->m_bRightChannel = FALSE;
    m_pEngine->m_nTickInterval = kInterval;
    m_pEngine->StartStepped();
    ASSERT_EQ(m_pEngine->m_bRunning, TRUE);

    const std::uint32_t nLead = static_cast<std::uint32_t>(m_pEngine->m_nLatency);
    const int kTicks = 30;
    std::vector<std::uint32_t> onsets = {m_pEngine->TickFrame(0)};
    for (int k = 1; k <= kTicks; ++k) {
        PlayUntil(m_pEngine->TickFrame(k) - nLead);
        // The cycle of a first presentation: off, level update, on.
        if (k % 3 != 2)
            m_pEngine->SetGateAt(pTone, m_pEngine->TickFrame(k), k % 3 == 0);
        if (k % 3 == 0)
            onsets.push_back(m_pEngine->TickFrame(k));
        m_pEngine->EndTick(k);
    }
    PlayUntil(m_pEngine->TickFrame(kTicks + 2));
    EXPECT_EQ(m_pEngine->m_nLateGates, 0u);
    EXPECT_EQ(m_pEngine->m_nGaps, 0u);

    const int nOn = kInterval * Rate() / 1000;
    const std::vector<std::int16_t> reference = ReferenceBurst(Rate(), nOn);
    const std::vector<std::int16_t> played = m_card.PlayedFrames();
    EXPECT_EQ(onsets[0], nLead) << "the presentation begins one lead after the start";
    for (std::size_t b = 0; b + 1 < onsets.size(); ++b) {
        SCOPED_TRACE(b);
        const std::size_t nOnset = onsets[b];
        EXPECT_EQ(onsets[b + 1] - onsets[b], static_cast<std::uint32_t>(3 * nOn)) << "period in frames";
        for (std::size_t i = nOnset - 100; i < nOnset; ++i)
            ASSERT_EQ(played[2 * i], 0) << "before the onset, frame " << i;
        for (std::size_t i = 0; i < reference.size(); ++i)
            ASSERT_LE(std::abs(played[2 * (nOnset + i)] - reference[i]), 1) << "burst frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, CExactGateTest,
                         ::testing::Combine(::testing::Values(44100, 48000, 36000),
                                            ::testing::Values(64, 256, 360)));

} // namespace
