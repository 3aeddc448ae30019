// The masking noise at the test sound server's sink, as the listener gets
// it: in the ear opposite the tone, in its band, at its level, without a
// click where it starts and ends, and the tone's ear untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "CMonitorCapture.h"
#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CStereoSynthesis.h"
#include "MaskingBand.h"
#include "NoiseSpectrum.h"
#include "RealTimeChecks.h"
#include "SignalAnalysis.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kNoiseDbfs = -30.0;
// The spectrum's window spreads a sharp band edge over a few bins.
constexpr double kGuardHz = 10.0;

std::vector<double> Span(const std::vector<double>& x, long from, long n)
{
    from = std::max(0L, from);
    return {x.begin() + from, x.begin() + std::min<long>(from + n, static_cast<long>(x.size()))};
}

// Plays the noise of each band for 1.2 s in the right ear while a 1000 Hz
// tone sounds on in the left.
std::vector<std::int16_t> PlayNoises(CMonitorCapture& capture, const std::vector<double>& bands)
{
    CNoticeRecorder window;
    CStereoSynthesis engine(&window, capture.SampleRate());
    engine.AddOscillator();
    COscillator& tone = *engine.m_arOscillators[0];
    tone.m_dAmplitude = 0.1;
    tone.m_dFrequency = 1000.0;
    tone.SetGate(TRUE);
    engine.m_bLeftChannel = TRUE;
    engine.m_bRightChannel = FALSE;
    CMaskingNoise& noise = engine.m_MaskingNoise;
    noise.m_nEar = 1;
    noise.m_dAmplitude = std::pow(10.0, kNoiseDbfs / 20.0);
    engine.Start();
    const auto relayFor = [&](auto duration) {
        for (const auto end = Clock::now() + duration; Clock::now() < end;) {
            window.RequeueDone(*engine.m_pWaveOut);
            std::this_thread::sleep_for(2ms);
        }
    };
    relayFor(300ms);
    for (const double f : bands) {
        noise.SetBand(f);
        noise.SetGate(true);
        relayFor(1200ms);
        noise.SetGate(false);
        relayFor(400ms);
    }
    engine.Stop();
    std::this_thread::sleep_for(300ms); // the sink's last frames reach the monitor
    return capture.Stop();
}

TEST(CMaskingNoiseRealSoundTest, NoiseInItsBandAtItsLevelWithoutClicks)
{
    if (std::getenv("VELMORA_TEST_SINK") == nullptr)
        GTEST_SKIP() << "needs the test sound server (VELMORA_TEST_SINK)";
    CMonitorCapture capture;
    const int rate = capture.SampleRate();
    ASSERT_TRUE(capture.Start());
    // An idle null sink works in 2 s blocks; let the monitor settle first.
    std::this_thread::sleep_for(2s);
    const std::vector<double> bands{1000.0, 4000.0};
    const std::vector<std::int16_t> recorded = PlayNoises(capture, bands);
    if (!kPlaybackIsRealTime)
        return;

    const std::vector<double> left = ChannelOf(recorded, 0);
    const std::vector<double> right = ChannelOf(recorded, 1);
    const std::vector<Burst> bursts = FindBursts(right, rate, -70.0);
    ASSERT_EQ(bursts.size(), bands.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const MaskingBand band = MaskingBandAround(bands[b]);
        const long begin = static_cast<long>(bursts[b].begin);
        const long end = static_cast<long>(bursts[b].end);
        const BandPower steady = MeasureBand(Span(right, begin + rate / 10, end - begin - rate / 5), rate,
                                             band.dLowHz, band.dHighHz, kGuardHz);
        EXPECT_NEAR(steady.dInBandDbfs, kNoiseDbfs, 1.0) << bands[b];
        EXPECT_LT(steady.dOutsideDb, -45.0) << bands[b] << ": band edges";
        // A click spreads its energy over every frequency; the ramps keep it
        // in the band. Measured 37…52 dB down around the ramps; a 4-sample
        // ramp gives 13…19 dB.
        for (const long edge : {begin, end}) {
            const BandPower ramp = MeasureBand(Span(right, edge - rate / 20, rate / 10), rate, band.dLowHz,
                                               band.dHighHz, 4 * kGuardHz);
            EXPECT_LT(ramp.dOutsideDb, -30.0) << bands[b] << " Hz, edge at " << edge;
        }
        // The tone's ear hears the tone alone while the noise plays.
        const BandPower tone = MeasureBand(Span(left, begin, end - begin), rate, 990.0, 1010.0, 0.0);
        EXPECT_NEAR(tone.dInBandDbfs, -20.0, 0.1);
        EXPECT_LT(tone.dOutsideDb, -60.0);
    }
}

} // namespace
