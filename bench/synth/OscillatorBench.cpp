// Frames per second of COscillator::Render in 441-frame blocks (one render
// step at 44100 Hz): a sustained tone, and a tone kept inside its ramp.
#include "COscillator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBlock = 441;

void RenderTone(benchmark::State& state, bool inRamp)
{
    COscillator osc(44100);
    osc.m_dAmplitude = 0.5;
    osc.m_dFrequency = static_cast<double>(state.range(0));
    osc.SetGate(TRUE);
    const int rampLength = osc.m_nRampLength;
    std::vector<float> mix(kBlock);
    int rendered = 0;
    for (auto _ : state) {
        if (inRamp && rendered + kBlock > rampLength) {
            osc.SetGate(TRUE);
            rendered = 0;
        }
        osc.Render(mix.data(), kBlock);
        rendered += kBlock;
        benchmark::DoNotOptimize(mix.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_RenderSustained(benchmark::State& state)
{
    RenderTone(state, false);
}

void BM_RenderInRamp(benchmark::State& state)
{
    RenderTone(state, true);
}

} // namespace

BENCHMARK(BM_RenderSustained)->Arg(1000)->Arg(16000);
BENCHMARK(BM_RenderInRamp)->Arg(1000)->Arg(16000);
BENCHMARK_MAIN();
