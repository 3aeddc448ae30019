#include "COscillator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The window thread switches the gate and retunes while the render thread
// renders: the sanitizer run checks the hand-over, this checks that no block
// ever sees a torn ramp (every sample stays within the largest amplitude).
TEST(COscillatorThreadTest, GateAndTuningChangesWhileRendering)
{
    COscillator osc(44100);
    osc.m_dAmplitude = 0.5;
    osc.m_dFrequency = 1000.0;
    osc.SetGate(TRUE);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> outOfRange{false};
    std::thread render([&] {
        std::vector<float> mix(441);
        while (!stop.load()) {
            std::fill(mix.begin(), mix.end(), 0.0f);
            osc.Render(mix.data(), static_cast<int>(mix.size()));
            for (const float s : mix) {
                if (!(std::fabs(s) <= 1.0f))
                    outOfRange = true;
            }
            ++blocks;
        }
    });

    for (int i = 0; i < 2000; ++i) {
        osc.m_dFrequency = i % 2 == 0 ? 125.0 : 16000.0;
        osc.m_dAmplitude = i % 3 == 0 ? 1.0 : 0.25;
        osc.SetGate(i % 2 == 0 ? TRUE : FALSE);
        if (i % 100 == 0)
            std::this_thread::yield();
    }
    while (blocks.load() < 10)
        std::this_thread::yield();
    stop = true;
    render.join();
    EXPECT_FALSE(outOfRange.load());
}

} // namespace
