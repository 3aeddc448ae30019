// The engine on ALSA into the test sound server's null sink, recorded from
// the sink's monitor: the tone a listener would hear, sample by sample.
#include "CStereoSynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "CAlsaWaveOut.h"
#include "CMonitorCapture.h"
#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CScopedWaveOutBackend.h"
#include "CWaveOut2.h"
#include "RealTimeChecks.h"
#include "SignalAnalysis.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kAmplitude = 0.1;
constexpr double kFrequency = 1000.0;
constexpr double kLn1e6 = 13.815510558;

// The samples the engine computes for one tone switched on at stream frame
// 0, off at g and on again at h, as the oscillator and MixFrames form them.
// Tabulated, since the alignment below asks for millions of samples.
class CIdealTone {
public:
    CIdealTone(int nRate, int nRampLength, long nFrames) : m_nRamp(nRampLength)
    {
        const double inc = 2 * M_PI / (nRate / kFrequency);
        for (long j = 0; j < nFrames; ++j)
            m_tone.push_back(kAmplitude * std::sin(static_cast<double>(j) * inc));
        for (long k = 0; k <= m_nRamp; ++k) {
            m_attack.push_back(k < m_nRamp ? std::exp((k - m_nRamp) * kLn1e6 / m_nRamp) : 1.0);
            m_release.push_back(std::exp(-k * kLn1e6 / m_nRamp));
        }
    }

    std::int16_t At(long i, long g, long h) const
    {
        double y;
        if (i >= h) {
            y = Sustained(i - h);
        } else {
            y = Sustained(i);
            if (i >= g)
                y = i - g <= m_nRamp ? y * m_release[static_cast<size_t>(i - g)] : 0.0;
        }
        return static_cast<std::int16_t>(32767.0 * static_cast<float>(y));
    }

private:
    double Sustained(long j) const
    {
        const double y = j < static_cast<long>(m_tone.size()) ? m_tone[static_cast<size_t>(j)] : 0.0;
        return j < m_nRamp ? y * m_attack[static_cast<size_t>(j)] : y;
    }

    long m_nRamp;
    std::vector<double> m_tone;
    std::vector<double> m_attack;
    std::vector<double> m_release;
};

// Samples of [from, to) (stream frames, captured at c + frame) further than
// one step from the ideal, counted up to limit; a frame outside the capture
// counts as a mismatch.
long Mismatches(const std::vector<double>& left, long c, const CIdealTone& ideal, long g, long h, long from, long to,
    long limit = std::numeric_limits<long>::max())
{
    long n = 0;
    for (long i = from; i < to && n < limit; ++i) {
        const long at = c + i;
        if (at < 0 || at >= static_cast<long>(left.size()) || std::fabs(left[static_cast<size_t>(at)] - ideal.At(i, g, h)) > 1.0)
            ++n;
    }
    return n;
}

// The candidate in [estimate − reach, estimate + reach] with the fewest
// mismatches; count(x, limit) may stop counting at limit.
template <class Count>
long BestFit(long estimate, long reach, Count count, long* pBestCount)
{
    long best = estimate;
    *pBestCount = std::numeric_limits<long>::max();
    for (long x = estimate - reach; x <= estimate + reach; ++x) {
        const long n = count(x, *pBestCount);
        if (n < *pBestCount) {
            *pBestCount = n;
            best = x;
        }
    }
    return best;
}

TEST(CEngineRealSoundTest, LeftToneWithGateOffAndOnPlaysWithoutAGlitch)
{
    if (std::getenv("VELMORA_TEST_SINK") == nullptr)
        GTEST_SKIP() << "needs the test sound server (VELMORA_TEST_SINK)";
    auto* pAlsa = dynamic_cast<CAlsaWaveOut*>(&CScopedWaveOutBackend::Current());
    ASSERT_NE(pAlsa, nullptr);

    CMonitorCapture capture;
    const int rate = capture.SampleRate();
    ASSERT_TRUE(capture.Start());
    // An idle null sink works in 2 s blocks; let the monitor settle first.
    std::this_thread::sleep_for(2s);

    CNoticeRecorder window;
    CStereoSynthesis engine(&window, rate);
    engine.AddOscillator();
    COscillator& tone = *engine.m_arOscillators[0];
    tone.m_dAmplitude = kAmplitude;
    tone.m_dFrequency = kFrequency;
    tone.SetGate(TRUE);
    const int rampLength = tone.m_nRampLength;
    engine.m_bLeftChannel = 1;
    engine.m_bRightChannel = 0;

    engine.Start();
    ASSERT_EQ(engine.m_bRunning, TRUE);
    // The window's part: hand every finished buffer back while running.
    const auto start = Clock::now();
    bool bOff = false;
    bool bOnAgain = false;
    std::uint64_t underruns = 0;
    while (Clock::now() - start < 3s) {
        window.RequeueDone(*engine.m_pWaveOut);
        const auto elapsed = Clock::now() - start;
        if (!bOff && elapsed >= 1s) {
            tone.SetGate(FALSE);
            bOff = true;
        }
        if (!bOnAgain && elapsed >= 1500ms) {
            tone.SetGate(TRUE);
            bOnAgain = true;
        }
        std::this_thread::sleep_for(2ms);
    }
    underruns = pAlsa->Underruns(engine.m_pWaveOut->m_hWaveOut);
    engine.Stop();
    std::this_thread::sleep_for(300ms); // the sink's last frames reach the monitor
    const std::vector<std::int16_t> recorded = capture.Stop();

    EXPECT_TRUE(IsSilent(ChannelOf(recorded, 1))) << "the right ear heard the tone";
    if (!kPlaybackIsRealTime)
        return;
    EXPECT_EQ(underruns, 0u);
    const std::vector<double> left = ChannelOf(recorded, 0);
    const std::vector<Burst> bursts = FindBursts(left, rate, -70.0);
    ASSERT_EQ(bursts.size(), 2u);
    const RampStarts first = FindRampStarts(left, bursts[0], rate, rampLength);
    const RampStarts second = FindRampStarts(left, bursts[1], rate, rampLength);
    ASSERT_TRUE(first.valid && second.valid);

    const std::vector<double> plateau(left.begin() + static_cast<long>(first.attack) + 2 * rampLength,
                                      left.begin() + static_cast<long>(first.release) - rate / 20);
    EXPECT_NEAR(SineLevelDbfs(plateau), -20.0, 0.1);
    EXPECT_NEAR(EstimateFrequency(plateau, rate), kFrequency, 0.5);

    // Align the ideal stream with the capture: first the frame where the
    // stream began (attack and plateau decide it), then the gate-off frame
    // (the release), then the gate-on frame (the second attack).
    const CIdealTone ideal(rate, rampLength, static_cast<long>(left.size()));
    const long never = std::numeric_limits<long>::max();
    const long reach = rate / 50;
    long count = 0;
    const long c = BestFit(std::lround(first.attack), reach, [&](long x, long limit) {
        return Mismatches(left, x, ideal, never, never, 0, std::lround(first.release - first.attack) - reach, limit);
    }, &count);
    EXPECT_EQ(count, 0) << "attack and plateau";
    const long g = BestFit(std::lround(first.release) - c, reach, [&](long x, long limit) {
        return Mismatches(left, c, ideal, x, never, x - reach, x + rampLength + reach, limit);
    }, &count);
    EXPECT_EQ(count, 0) << "release";
    const long h = BestFit(std::lround(second.attack) - c, reach, [&](long x, long limit) {
        return Mismatches(left, c, ideal, g, x, g + rampLength, x + 2 * rampLength, limit);
    }, &count);
    EXPECT_EQ(count, 0) << "silence and second attack";
    // Everything from the second attack to the stop, less the burst finder's window.
    const long end = static_cast<long>(bursts[1].end) - c - rate / 50;
    EXPECT_EQ(Mismatches(left, c, ideal, g, h, h, end), 0) << "second plateau";
    EXPECT_GT(end - h, rate) << "the second burst was cut short";

    // The stop came in the middle of the second burst: the tone fades out over
    // milliseconds instead of stepping from its level to silence.
    std::size_t last = left.size();
    while (last > 0 && left[last - 1] == 0.0)
        --last;
    const auto peakOfMs = [&](std::size_t stop) {
        double peak = 0.0;
        for (std::size_t i = stop - static_cast<std::size_t>(rate) / 1000; i < stop; ++i)
            peak = std::max(peak, std::fabs(left[i]));
        return peak;
    };
    const double full = kAmplitude * 32767.0;
    EXPECT_NEAR(peakOfMs(last - static_cast<std::size_t>(rate) / 50), full, full * 0.02) << "full level 20 ms before the end";
    EXPECT_LT(peakOfMs(last), full / 4) << "the last millisecond is faded";
    EXPECT_LT(peakOfMs(last - static_cast<std::size_t>(rate) / 200), full * 3 / 4) << "fading 5 ms before the end";
}

} // namespace
