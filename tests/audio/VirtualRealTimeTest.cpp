// The ring kept circulating by three threads, as in the program: the card's
// clock, a render-like writer, and this thread relaying done notices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

} // namespace
