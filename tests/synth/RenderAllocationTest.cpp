// The render step with a tone and the masking noise sounding allocates
// nothing: every allocation on the test's thread is counted while it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CScopedWaveOutBackend.h"
#include "CStereoSynthesis.h"
#include "CVirtualWaveOut.h"

namespace {

thread_local bool t_bCounting = false;
std::atomic<int> g_nAllocations{0};

} // namespace

void* operator new(std::size_t n)
{
    if (t_bCounting)
        ++g_nAllocations;
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

TEST(RenderAllocationTest, RenderStepsWithToneAndNoiseAllocateNothing)
{
    CVirtualWaveOut card;
    CScopedWaveOutBackend use(card);
    CNoticeRecorder window;
    CStereoSynthesis engine(&window, 44100);
    engine.AddOscillator();
    COscillator& tone = *engine.m_arOscillators[0];
    tone.m_dAmplitude = 0.1;
    tone.m_dFrequency = 1000.0;
    tone.SetGate(TRUE);
    engine.m_bLeftChannel = TRUE;
    engine.m_bRightChannel = FALSE;
    engine.m_MaskingNoise.SetBand(1000.0);
    engine.m_MaskingNoise.m_dAmplitude = 0.05;
    engine.m_MaskingNoise.SetGate(true);
    engine.StartStepped();
    ASSERT_EQ(engine.m_bRunning, TRUE);

    int nSteps = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(card.Advance(441), 441u);
        window.RequeueDone(*engine.m_pWaveOut);
        t_bCounting = true;
        engine.RenderStep();
        t_bCounting = false;
        ++nSteps;
        // The noise's ramp off and its silence afterwards too.
        if (i == 100)
            engine.m_MaskingNoise.SetGate(false);
    }
    engine.Stop();
    EXPECT_EQ(g_nAllocations.load(), 0) << "over " << nSteps << " steps";
}

} // namespace
