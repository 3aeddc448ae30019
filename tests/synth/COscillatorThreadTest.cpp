#include "COscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// A ramp spans 120 dB: silence is entered and left at no more than 1e-6 of
// the amplitude. A torn gate update breaks exactly that: a release whose
// length and coefficient come from different calls, a ramp position reset
// that Render overwrites, or a gate that is off before its release is on, all
// cut to silence from an audible level.
constexpr float kEdge = 1e-5f;

// Watches the output, block after block, for silence (two or more exact zeros
// in a row; one alone is the sine's start at phase 0) and the samples around it.
struct SilenceEdges {
    float lastNonZero = 0.0f;
    int nZeros = 0;
    int nEntered = 0;
    int nLeft = 0;
    float worst = 0.0f;

    void Add(float s)
    {
        if (s == 0.0f) {
            if (++nZeros == 2) {
                ++nEntered;
                worst = std::max(worst, std::fabs(lastNonZero));
            }
            return;
        }
        if (nZeros >= 2) {
            ++nLeft;
            worst = std::max(worst, std::fabs(s));
        }
        nZeros = 0;
        lastNonZero = s;
    }
};

// The window thread switches the gate and retunes while the render thread
// renders; the sanitizer run checks the hand-over, this checks its result.
TEST(COscillatorThreadTest, GateStormNeverCutsToSilenceFromAnAudibleLevel)
{
    constexpr int kBlock = 441;
    // Longer than the longest ramp (125 Hz: about 7300 frames at 44100 Hz).
    constexpr int kBlocksPerRamp = 20;
    COscillator osc(44100);
    osc.m_dAmplitude = 0.5;
    osc.m_dFrequency = 1000.0;
    osc.SetGate(TRUE);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    SilenceEdges edges; // render thread's until the join
    std::thread render([&] {
        std::vector<float> mix(kBlock);
        while (!stop.load()) {
            std::fill(mix.begin(), mix.end(), 0.0f);
            osc.Render(mix.data(), kBlock);
            for (const float s : mix)
                edges.Add(s);
            ++blocks;
        }
    });

    // Strictly alternating, so that each release follows a gate that is on
    // and every silence is the end of a release.
    for (int i = 1; i <= 2000; ++i) {
        osc.m_dFrequency = i % 4 < 2 ? 125.0 : 16000.0;
        osc.m_dAmplitude = i % 3 == 0 ? 1.0 : 0.25;
        osc.SetGate(i % 2 == 0 ? TRUE : FALSE);
        if (i % 10 == 9) {
            // Now and then let a release run out, so that silence begins and ends.
            const int nUntil = blocks.load() + kBlocksPerRamp;
            while (blocks.load() < nUntil)
                std::this_thread::yield();
        }
    }
    osc.SetGate(FALSE);
    const int nUntil = blocks.load() + kBlocksPerRamp;
    while (blocks.load() < nUntil)
        std::this_thread::yield();
    stop = true;
    render.join();

    EXPECT_GE(edges.nEntered, 100) << "the storm must reach silence often";
    EXPECT_GE(edges.nLeft, 100);
    EXPECT_LE(edges.worst, kEdge);
    EXPECT_GE(edges.nZeros, kBlock) << "the last release ends in exact zeros";
}

} // namespace
