// The ring kept circulating by three threads, as in the program: the card's
// clock, a render-like writer, and this thread relaying done notices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "CMessageBoxRecorder.h"
#include "CRingWriter.h"
#include "CScopedWaveOutBackend.h"
#include "CTestWindow.h"
#include "CVirtualWaveOut.h"
#include "CWaveOut2.h"

namespace {

constexpr WAVEFORMATEX kFormat{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};

std::int16_t Sample(std::uint64_t n)
{
    return static_cast<std::int16_t>(n * 13 % 65519);
}

TEST(VirtualRealTime, RingCirculatesAcrossThreadsWithoutLossOrReplay)
{
    CVirtualWaveOut card;
    CScopedWaveOutBackend use(card);
    CTestWindow window;
    CMessageBoxRecorder boxes;
    CWaveOut2 device(&kFormat, WAVE_MAPPER, 32768, 4);
    ASSERT_TRUE(device.QueryFormat());
    ASSERT_TRUE(device.Open(&window));
    ASSERT_TRUE(device.QueueBuffers());

    // Further ahead than the program writes: a slow sanitizer build must not
    // let the clock overtake the writer.
    CRingWriter writer(device, 14400, [](std::uint64_t n, std::int16_t* pFrame) {
        pFrame[0] = Sample(n);
        pFrame[1] = static_cast<std::int16_t>(~Sample(n));
    });
    writer.WriteAhead();
    card.StartRealTime();
    writer.Start();
    ASSERT_EQ(waveOutRestart(device.m_hWaveOut), MMSYSERR_NOERROR);

    std::size_t nRequeued = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (nRequeued < 8 && std::chrono::steady_clock::now() < deadline) {
        window.WaitForCount(1, std::chrono::milliseconds(50));
        nRequeued += window.RelayTo(device);
    }
    // Reset before the writer stops, so the clock never reaches unwritten frames.
    device.Reset();
    writer.Stop();
    card.StopRealTime();
    EXPECT_EQ(window.RelayTo(device), 0u);
    EXPECT_TRUE(device.Close());

    EXPECT_EQ(nRequeued, 8u);
    EXPECT_TRUE(boxes.Texts().empty());
    const std::vector<std::int16_t> played = card.PlayedFrames();
    ASSERT_GE(played.size() / 2, 8u * 8192);
    for (std::uint64_t n = 0; n < played.size() / 2; ++n) {
        ASSERT_EQ(played[2 * n], Sample(n)) << "frame " << n;
        ASSERT_EQ(played[2 * n + 1], static_cast<std::int16_t>(~Sample(n))) << "frame " << n;
    }
    DWORD nLast = 0;
    for (const CRingWriter::PositionSample& sample : writer.Positions()) {
        EXPECT_GE(sample.position, nLast);
        nLast = sample.position;
    }
}

// A writer that has fallen behind writes the very bytes the card is taking.
// The card must then hear the written sound or silence, nothing else, and
// ThreadSanitizer must find the meeting defined.
TEST(VirtualRealTime, LateWriterOnTheBytesBeingTakenGivesToneOrSilence)
{
    constexpr int kFrames = 1024;
    constexpr int kBufferCount = 4;
    CVirtualWaveOut card;
    CScopedWaveOutBackend use(card);
    CTestWindow window;
    CMessageBoxRecorder boxes;
    CWaveOut2 device(&kFormat, WAVE_MAPPER, kFrames * 4, kBufferCount);
    ASSERT_TRUE(device.Open(&window));
    ASSERT_TRUE(device.QueueBuffers());

    const std::vector<std::int16_t> tone(2 * kFrames * kBufferCount, 1234);
    std::atomic<bool> bStop{false};
    std::thread writer([&] {
        while (!bStop.load())
            device.WriteFrames(0, 0, tone.data(), kFrames * kBufferCount);
    });
    card.StartRealTime();
    ASSERT_EQ(waveOutRestart(device.m_hWaveOut), MMSYSERR_NOERROR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (card.Position() < 3u * kFrames * kBufferCount && std::chrono::steady_clock::now() < deadline) {
        window.WaitForCount(1, std::chrono::milliseconds(50));
        window.RelayTo(device);
    }
    device.Reset();
    bStop = true;
    writer.join();
    card.StopRealTime();
    window.RelayTo(device);
    EXPECT_TRUE(device.Close());
    EXPECT_TRUE(boxes.Texts().empty());

    const std::vector<std::int16_t> played = card.PlayedFrames();
    ASSERT_GE(played.size() / 2, 3u * kFrames * kBufferCount);
    BYTE toneBytes[sizeof(std::int16_t)];
    std::memcpy(toneBytes, tone.data(), sizeof toneBytes);
    std::size_t nToneSamples = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        BYTE bytes[sizeof(std::int16_t)];
        std::memcpy(bytes, &played[i], sizeof bytes);
        for (std::size_t b = 0; b < sizeof bytes; ++b)
            ASSERT_TRUE(bytes[b] == toneBytes[b] || bytes[b] == 0) << "sample " << i;
        nToneSamples += played[i] == 1234;
    }
    EXPECT_GT(nToneSamples, played.size() / 2);
}

} // namespace
