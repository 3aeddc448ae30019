// Tones below the slider's floor, down to −100 dBFS, as the sink receives them:
// the engine on ALSA into a null sink at 44100 and at 48000 Hz, each tone's level
// fitted at its frequency over its plateau. Tones at the floor stay truncated.
#include "CStereoSynthesis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CAlsaWaveOut.h"
#include "CExtraNullSink.h"
#include "CMonitorCapture.h"
#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CPcmQuantizer.h"
#include "CScopedWaveOutBackend.h"
#include "CWaveOut2.h"
#include "EnginePlayback.h"
#include "RealTimeChecks.h"
#include "SignalAnalysis.h"

namespace {

using namespace std::chrono_literals;

constexpr double kFrequencies[] = {125, 250, 500, 1000, 2000, 3000, 4000, 8000, 12000, 16000};
constexpr double kLevels[] = {-60, -70, -80, -90, -100};
constexpr double kFloorDbfs = -60.0;
constexpr double kTolerance = 0.5;
constexpr double kFullScale = 32767.0;

struct Tone {
    double dDbfs;
    double dFrequency;
    int nRamp; // frames of its attack and of its release
};

// Long enough that the dither's noise moves a fitted level by a fifth of the
// tolerance at most (one standard deviation): at −100 dBFS a tone is a third of a step.
double PlateauSeconds(double dDbfs)
{
    return dDbfs <= -100.0 ? 0.8 : dDbfs <= -90.0 ? 0.25 : 0.1;
}

int RampFrames(double dFrequency, int nRate)
{
    COscillator probe(nRate);
    probe.m_dFrequency = dFrequency;
    probe.SetGate(TRUE);
    return probe.m_nRampLength;
}

// A truncated tone is silent for the first three quarters of its attack and
// the last of its release; a dithered one sounds from its gate on.
int GateOnFrames(const Tone& tone, int nRate)
{
    const double dRamps = tone.dDbfs >= kFloorDbfs ? 3.0 : 1.0;
    return static_cast<int>(dRamps * tone.nRamp + (PlateauSeconds(tone.dDbfs) + 0.06) * nRate);
}

struct Segment {
    std::size_t begin; // first sample that is not zero
    std::size_t end;   // one past the last
};

// Stretches of sound parted by at least nGap zero samples; neither a tone's
// dither nor its truncated samples leave a run that long.
std::vector<Segment> SoundSegments(const std::vector<double>& samples, std::size_t nGap)
{
    std::vector<Segment> segments;
    std::size_t nZeros = nGap;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0.0) {
            ++nZeros;
            continue;
        }
        if (nZeros >= nGap)
            segments.push_back({i, i + 1});
        segments.back().end = i + 1;
        nZeros = 0;
    }
    return segments;
}

double FittedDbfs(const std::vector<double>& samples, double dFrequency, int nRate)
{
    return SineAmplitudeTrack(samples, dFrequency, nRate, samples.size(), samples.size()).front();
}

// The level the exact, truncated samples of a tone at the floor give over n frames.
double TruncatedFloorDbfs(double dFrequency, int nRate, std::size_t n)
{
    const double dAmplitude = std::pow(10.0, kFloorDbfs / 20.0);
    std::vector<double> samples;
    for (std::size_t i = 0; i < n; ++i)
        samples.push_back(CPcmQuantizer::Exact(
            static_cast<float>(dAmplitude * std::sin(2.0 * M_PI * dFrequency * static_cast<double>(i) / nRate))));
    return FittedDbfs(samples, dFrequency, nRate);
}

// Plays every tone in turn on the left ear, each followed by silence once its
// release has ended; false when the device stopped playing.
bool PlayTones(CStereoSynthesis& engine, CNoticeRecorder& window, const std::vector<Tone>& tones)
{
    COscillator& osc = *engine.m_arOscillators[0];
    const int nRate = engine.m_nSampleRate;
    DWORD nAt = static_cast<DWORD>(nRate / 5);
    if (!PlayFor(engine, window, nAt))
        return false;
    for (const Tone& tone : tones) {
        osc.m_dFrequency = tone.dFrequency;
        osc.m_dAmplitude = std::pow(10.0, tone.dDbfs / 20.0);
        osc.SetGate(TRUE);
        nAt += static_cast<DWORD>(GateOnFrames(tone, nRate));
        if (!PlayFor(engine, window, nAt))
            return false;
        osc.SetGate(FALSE);
        nAt += static_cast<DWORD>(tone.nRamp + nRate * 6 / 100);
        if (!PlayFor(engine, window, nAt))
            return false;
    }
    return true;
}

// One line per level: how far each frequency's level at the sink lies from it.
void PrintDeviation(const Tone& tone, double dMeasured, int nRate)
{
    if (tone.dFrequency == kFrequencies[0])
        std::printf("%d Hz, %4.0f dBFS, dB off at 125 Hz … 16 kHz:", nRate, tone.dDbfs);
    std::printf(" %+.2f", dMeasured - tone.dDbfs);
    if (tone.dFrequency == std::end(kFrequencies)[-1])
        std::printf("\n");
}

class QuietLevelRealSoundTest : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(QuietLevelRealSoundTest, LevelsDownToMinus100DbfsReachTheSinkAsSet)
{
    if (!CMonitorCapture::Available())
        GTEST_SKIP() << "needs the test sound server (VELMORA_TEST_SINK)";
    auto* pAlsa = dynamic_cast<CAlsaWaveOut*>(&CScopedWaveOutBackend::Current());
    ASSERT_NE(pAlsa, nullptr);
    const int nRate = GetParam();
    // The test's own sink when it runs at this rate; otherwise one of its own.
    std::unique_ptr<CExtraNullSink> extra;
    std::string sink = std::getenv("VELMORA_TEST_SINK");
    const char* ownRate = std::getenv("VELMORA_TEST_SINK_RATE");
    if (ownRate == nullptr || std::atoi(ownRate) != nRate) {
        extra = std::make_unique<CExtraNullSink>("velmora_quiet_" + std::to_string(nRate), nRate);
        ASSERT_TRUE(extra->Loaded()) << "pactl could not load a null sink at " << nRate << " Hz";
        sink = extra->Name();
    }

    std::vector<Tone> tones;
    for (const double dDbfs : kLevels) {
        for (const double dFrequency : kFrequencies)
            tones.push_back({dDbfs, dFrequency, RampFrames(dFrequency, nRate)});
    }

    CMonitorCapture capture(sink, nRate);
    ASSERT_TRUE(capture.Start());
    // An idle null sink works in 2 s blocks; let the monitor settle first.
    std::this_thread::sleep_for(2s);
    CNoticeRecorder window;
    CStereoSynthesis engine(&window, nRate);
    engine.AddOscillator();
    engine.m_arOscillators[0]->SetGate(FALSE);
    engine.m_arOscillators[0]->EndRelease();
    engine.m_bLeftChannel = 1;
    engine.m_bRightChannel = 0;
    engine.Start();
    ASSERT_EQ(engine.m_bRunning, TRUE);
    const bool bPlayed = PlayTones(engine, window, tones);
    const std::uint64_t nUnderruns = pAlsa->Underruns(engine.m_pWaveOut->m_hWaveOut);
    engine.Stop();
    std::this_thread::sleep_for(300ms); // the sink's last frames reach the monitor
    const std::vector<std::int16_t> recorded = capture.Stop();
    ASSERT_TRUE(bPlayed) << "the device stopped playing";

    EXPECT_TRUE(IsSilent(ChannelOf(recorded, 1))) << "the right ear heard the tones or their dither";
    if (!kPlaybackIsRealTime)
        return;
    const std::vector<double> left = ChannelOf(recorded, 0);
    const std::vector<Segment> segments = SoundSegments(left, static_cast<std::size_t>(nRate / 50));
    ASSERT_EQ(segments.size(), tones.size()) << "one stretch of sound per tone; underruns: " << nUnderruns;

    const std::size_t nMargin = static_cast<std::size_t>(nRate / 100);
    double dNoiseSquares = 0.0;
    std::size_t nNoiseFrames = 0;
    for (std::size_t t = 0; t < tones.size(); ++t) {
        const Tone& tone = tones[t];
        SCOPED_TRACE(testing::Message() << tone.dDbfs << " dBFS at " << tone.dFrequency << " Hz, " << nRate << " Hz");
        const std::size_t nEdge = static_cast<std::size_t>(tone.nRamp) + nMargin;
        const std::size_t nPlateau = static_cast<std::size_t>(PlateauSeconds(tone.dDbfs) * nRate);
        ASSERT_GE(segments[t].end - segments[t].begin, 2 * nEdge + nPlateau) << "the tone was cut short";
        const std::vector<double> plateau(left.begin() + static_cast<long>(segments[t].begin + nEdge),
                                          left.begin() + static_cast<long>(segments[t].end - nEdge));
        const double dMeasured = FittedDbfs(plateau, tone.dFrequency, nRate);
        PrintDeviation(tone, dMeasured, nRate);
        EXPECT_NEAR(dMeasured, tone.dDbfs, kTolerance);
        if (tone.dDbfs >= kFloorDbfs) {
            // Not dithered: exactly the level its truncated samples give.
            EXPECT_NEAR(dMeasured, TruncatedFloorDbfs(tone.dFrequency, nRate, plateau.size()), 0.02);
            continue;
        }
        // What is left beside the tone is the dither's noise.
        const double dAmplitude = std::pow(10.0, dMeasured / 20.0) * kFullScale;
        for (const double x : plateau)
            dNoiseSquares += x * x;
        dNoiseSquares -= plateau.size() * dAmplitude * dAmplitude / 2.0;
        nNoiseFrames += plateau.size();
    }
    // Triangular dither of ±1 step with rounding: half a step RMS.
    const double dNoiseSteps = std::sqrt(dNoiseSquares / static_cast<double>(nNoiseFrames));
    std::printf("%5d Hz: dither noise %.3f steps RMS, %.1f dBFS RMS\n", nRate, dNoiseSteps,
                20.0 * std::log10(dNoiseSteps / kFullScale));
    EXPECT_NEAR(dNoiseSteps, 0.5, 0.03);
}

INSTANTIATE_TEST_SUITE_P(BothRates, QuietLevelRealSoundTest, ::testing::Values(44100, 48000),
                         [](const ::testing::TestParamInfo<int>& param) { return std::to_string(param.param); });
