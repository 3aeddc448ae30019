// The real device: what the test sound server's null sink receives while the
// ring circulates, as a listener would hear it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "CAlsaWaveOut.h"
#include "CMessageBoxRecorder.h"
#include "CMonitorCapture.h"
#include "CRingWriter.h"
#include "CScopedWaveOutBackend.h"
#include "CTestWindow.h"
#include "CWaveOut2.h"
#include "SharedPcm.h"
#include "RealTimeChecks.h"
#include "SignalAnalysis.h"

namespace {

constexpr double kFrequency = 1000.0;
constexpr double kAmplitude = 0.5;

std::int16_t ToneSample(std::uint64_t n, int nRate)
{
    // n % nRate keeps the phase exact however long the stream runs (1 kHz is whole cycles per second).
    const double phase = 2.0 * std::numbers::pi * kFrequency * static_cast<double>(n % nRate) / nRate;
    return static_cast<std::int16_t>(std::lround(kAmplitude * 32767.0 * std::sin(phase)));
}

struct ToneStart {
    std::size_t frame; // first captured frame of the tone
    std::uint64_t n;   // the stream frame it matches, modulo whole cycles
};

// The first captured frame from which a run of frames matches the tone.
bool FindTone(const std::vector<std::int16_t>& captured, int nRate, ToneStart* pStart)
{
    constexpr std::size_t kRun = 64;
    const std::uint64_t nPeriod = static_cast<std::uint64_t>(nRate) / 100; // whole samples per 10 cycles
    const std::size_t nFrames = captured.size() / 2;
    for (std::size_t i = 0; i + kRun < nFrames; ++i) {
        if (captured[2 * i] == 0)
            continue;
        for (std::uint64_t n = 0; n < nPeriod; ++n) {
            bool bMatch = true;
            for (std::size_t k = 0; k < kRun && bMatch; ++k)
                bMatch = captured[2 * (i + k)] == ToneSample(n + k, nRate);
            if (bMatch) {
                *pStart = ToneStart{i, n};
                return true;
            }
        }
    }
    return false;
}

TEST(AlsaWaveOut, RingPlaysTheWrittenStreamBitForBit)
{
    if (!CMonitorCapture::Available())
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    CMonitorCapture capture;
    const int nRate = capture.SampleRate();
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, static_cast<DWORD>(nRate), static_cast<DWORD>(nRate) * 4, 4, 16, 0};
    CAlsaWaveOut alsa;
    CScopedWaveOutBackend use(alsa);
    CTestWindow window;
    CMessageBoxRecorder boxes;
    CWaveOut2 device(&format, WAVE_MAPPER, 32768, 4);
    ASSERT_TRUE(capture.Start());

    ASSERT_TRUE(device.QueryFormat());
    ASSERT_TRUE(device.Open(&window));
    ASSERT_TRUE(device.QueueBuffers());
    CRingWriter writer(device, static_cast<std::uint64_t>(nRate) * 90 / 1000,
                       [nRate](std::uint64_t n, std::int16_t* pFrame) {
                           pFrame[0] = ToneSample(n, nRate);
                           pFrame[1] = 0;
                       });
    writer.WriteAhead();
    // Paused until the restart: nothing is played, nothing comes back.
    EXPECT_FALSE(window.WaitForCount(1, std::chrono::milliseconds(200)));
    MMTIME time{TIME_SAMPLES, {}};
    ASSERT_EQ(waveOutGetPosition(device.m_hWaveOut, &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(time.u.sample, 0u);
    writer.Start();
    ASSERT_EQ(waveOutRestart(device.m_hWaveOut), MMSYSERR_NOERROR);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        window.WaitForCount(1, std::chrono::milliseconds(20));
        window.RelayTo(device);
    }
    const std::uint64_t nUnderruns = alsa.Underruns(device.m_hWaveOut);
    // Reset before the writer stops, so the device never reaches unwritten frames.
    device.Reset();
    writer.Stop();
    // The reset handed every buffer back, and the late notices change nothing.
    for (const WAVEHDR* pHeader : device.m_pBuff->m_ppHeader)
        EXPECT_EQ(pHeader->dwFlags, WHDR_DONE);
    EXPECT_EQ(window.RelayTo(device), 0u);
    EXPECT_TRUE(device.Close());
    const std::vector<std::int16_t> captured = capture.Stop();
    EXPECT_TRUE(boxes.Texts().empty());
    if (!kPlaybackIsRealTime)
        return;
    EXPECT_EQ(nUnderruns, 0u);

    // The play position moves at the sample rate and never back.
    const auto& positions = writer.Positions();
    ASSERT_GE(positions.size(), 100u);
    for (std::size_t i = 1; i < positions.size(); ++i)
        ASSERT_GE(positions[i].position, positions[i - 1].position);
    const auto& first = positions[positions.size() / 10];
    const auto& last = positions.back();
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    EXPECT_NEAR((last.position - first.position) / seconds, nRate, nRate * 0.01);

    // The tone exactly as written, from where the capture first holds it: the
    // right channel silent, the left the sine without a gap or a repeated
    // block until the reset ends it, and silence after that.
    ToneStart start{};
    ASSERT_TRUE(FindTone(captured, nRate, &start)) << "no tone in " << captured.size() / 2 << " frames";
    const std::size_t nFrames = captured.size() / 2;
    std::size_t nEnd = start.frame;
    while (nEnd < nFrames && captured[2 * nEnd] == ToneSample(start.n + (nEnd - start.frame), nRate))
        ++nEnd;
    for (std::size_t i = 0; i < nFrames; ++i)
        ASSERT_EQ(captured[2 * i + 1], 0) << "right channel at frame " << i;
    for (std::size_t i = nEnd; i < nFrames; ++i)
        ASSERT_EQ(captured[2 * i], 0) << "tone broken at frame " << nEnd << ", sound again at " << i;
    const std::size_t nCompared = nEnd - start.frame;
    EXPECT_GT(nCompared, static_cast<std::size_t>(nRate) * 5 / 2);

    const std::vector<std::int16_t> steady(captured.begin() + static_cast<long>(2 * start.frame),
                                          captured.begin() + static_cast<long>(2 * nEnd));
    const std::vector<double> left = ChannelOf(steady, 0);
    EXPECT_NEAR(EstimateFrequency(left, nRate), kFrequency, kFrequency * 0.001);
    EXPECT_NEAR(SineLevelDbfs(left), 20.0 * std::log10(kAmplitude), 0.1);
}

// The stop fades only frames the device has not taken yet, and finds them
// through the take-ahead: the device must never be further ahead of its play
// position than that, the sound server's latency included. Taken frames turn
// to silence in the ring, so the ring shows how far the device has taken.
TEST(AlsaWaveOut, NeverTakesBeyondTheTakeAheadItReports)
{
    if (!CMonitorCapture::Available())
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    constexpr int kBufferBytes = 32768;
    constexpr int kBufferCount = 4;
    constexpr int kRingFrames = kBufferBytes / 4 * kBufferCount;
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    CAlsaWaveOut alsa;
    CScopedWaveOutBackend use(alsa);
    CTestWindow window;
    CMessageBoxRecorder boxes;
    CWaveOut2 device(&format, WAVE_MAPPER, kBufferBytes, kBufferCount);
    // A recording of the sink, as in the other tests, lengthens its latency.
    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    ASSERT_TRUE(device.Open(&window));
    ASSERT_TRUE(device.QueueBuffers());
    const std::vector<std::int16_t> sound(2 * kRingFrames, 1000);
    device.WriteFrames(0, 0, sound.data(), kRingFrames);
    ASSERT_EQ(waveOutRestart(device.m_hWaveOut), MMSYSERR_NOERROR);

    // Taken frames first, then the position and take-ahead, which only grow.
    const auto IsTaken = [&](int nFrame) {
        const BYTE* pFrame = device.m_pBuff->m_ppData[nFrame / (kBufferBytes / 4)] + nFrame % (kBufferBytes / 4) * 4;
        return SharedPcm::LoadSample(pFrame) == 0;
    };
    int nTaken = 0;
    long nMostAhead = 0;
    DWORD nPlayed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (nPlayed < kRingFrames / 2 && std::chrono::steady_clock::now() < deadline) {
        while (nTaken < kRingFrames && IsTaken(nTaken))
            ++nTaken;
        MMTIME time{TIME_SAMPLES, {}};
        ASSERT_EQ(waveOutGetPosition(device.m_hWaveOut, &time, sizeof time), MMSYSERR_NOERROR);
        nPlayed = time.u.sample;
        DWORD nTakeAhead = 0;
        ASSERT_EQ(waveOutGetTakeAhead(device.m_hWaveOut, &nTakeAhead), MMSYSERR_NOERROR);
        ASSERT_LE(nTaken, static_cast<long>(nPlayed + nTakeAhead)) << "played " << nPlayed;
        nMostAhead = std::max(nMostAhead, static_cast<long>(nTaken) - static_cast<long>(nPlayed));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    device.Reset();
    window.RelayTo(device);
    EXPECT_TRUE(device.Close());
    capture.Stop();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_GE(nPlayed, static_cast<DWORD>(kRingFrames / 2)) << "the device did not play";
    // Ahead by ALSA's buffer at least, or the test saw nothing.
    EXPECT_GT(nMostAhead, 44100 / 50);
}

} // namespace
