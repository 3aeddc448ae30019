// The device wrapper on the in-memory sound card: every failure path, the
// queue order, the re-queue guards and the ring arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CMessageBoxRecorder.h"
#include "CRingWriter.h"
#include "CScopedWaveOutBackend.h"
#include "CTestWindow.h"
#include "CVirtualWaveOut.h"
#include "CWaveOut2.h"

namespace {

using ECall = CVirtualWaveOut::ECall;

constexpr WAVEFORMATEX kFormat{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
constexpr int kBufferSize = 32768;
constexpr int kBufferCount = 4;
constexpr int kFrames = kBufferSize / 4; // F
constexpr MMRESULT kRefused = MMSYSERR_ERROR;

const std::string kNoDevice = "オーディオデバイスがないか、サポートされていないフォーマットです。";
const std::string kAlreadyOpen = "再生デバイスはオープン済みです。";
const std::string kOpenFailed = "再生デバイスのオープンに失敗しました。";
const std::string kPrepareOnQueue = "バッファが再生用に準備できませんでした。";
const std::string kPrepareOnRequeue = "バッファを再生用に準備できませんでした。";
const std::string kWriteFailed = "バッファを再生キューに登録できませんでした。";
const std::string kUnprepareFailed = "再生用バッファの開放に失敗しました。";
const std::string kCloseFailed = "再生デバイスのクローズに失敗しました。";

struct Rig {
    CVirtualWaveOut card;
    CScopedWaveOutBackend use{card};
    CTestWindow window;
    CMessageBoxRecorder boxes;
    CWaveOut2 device{&kFormat, WAVE_MAPPER, kBufferSize, kBufferCount};

    WAVEHDR* Header(int i) { return device.m_pBuff->m_ppHeader[i]; }
    void OpenAndQueue()
    {
        ASSERT_TRUE(device.Open(&window));
        ASSERT_TRUE(device.QueueBuffers());
    }
    // Leaves header 0 finished and waiting for its re-queue.
    void PlayFirstBuffer()
    {
        OpenAndQueue();
        ASSERT_EQ(waveOutRestart(device.m_hWaveOut), MMSYSERR_NOERROR);
        ASSERT_EQ(card.Advance(kFrames), static_cast<std::size_t>(kFrames));
    }
};

bool Has(const WAVEHDR* pHeader, DWORD flags)
{
    return (pHeader->dwFlags & flags) == flags;
}

struct FailureCase {
    const char* name;
    void (*arrange)(Rig&);
    BOOL (*act)(Rig&);
    BOOL expected;
    std::vector<std::string> messages;
    void (*check)(Rig&, int nCallsBefore);
};

void Nothing(Rig&) {}
void NoCheck(Rig&, int) {}
void NoDeviceCall(Rig& rig, int nCallsBefore)
{
    EXPECT_EQ(rig.card.TotalCalls(), nCallsBefore);
}

const FailureCase kFailureCases[] = {
    {"query refused", [](Rig& r) { r.card.FailCall(ECall::Query, WAVERR_BADFORMAT); },
     [](Rig& r) { return r.device.QueryFormat(); }, FALSE, {kNoDevice}, NoCheck},
    {"query accepted leaves the device closed", Nothing, [](Rig& r) { return r.device.QueryFormat(); },
     TRUE, {},
     [](Rig& r, int) {
         EXPECT_FALSE(r.card.IsOpen());
         EXPECT_EQ(r.device.m_hWaveOut, nullptr);
     }},
    {"open while open", [](Rig& r) { ASSERT_TRUE(r.device.Open(&r.window)); },
     [](Rig& r) { return r.device.Open(&r.window); }, FALSE, {kAlreadyOpen},
     [](Rig& r, int nCallsBefore) {
         NoDeviceCall(r, nCallsBefore);
         EXPECT_EQ(r.device.m_hWaveOut, r.card.Handle());
         EXPECT_NE(r.device.m_hWaveOut, nullptr);
     }},
    {"open fails", [](Rig& r) { r.card.FailCall(ECall::Open, MMSYSERR_NODRIVER); },
     [](Rig& r) { return r.device.Open(&r.window); }, FALSE, {kOpenFailed},
     [](Rig& r, int) { EXPECT_EQ(r.device.m_hWaveOut, nullptr); }},
    {"queue before open", Nothing, [](Rig& r) { return r.device.QueueBuffers(); }, FALSE, {},
     NoDeviceCall},
    {"prepare of slot 2 fails", [](Rig& r) {
         ASSERT_TRUE(r.device.Open(&r.window));
         r.card.FailCall(ECall::Prepare, MMSYSERR_NOMEM, 2);
     },
     [](Rig& r) { return r.device.QueueBuffers(); }, FALSE, {kPrepareOnQueue},
     [](Rig& r, int) {
         EXPECT_TRUE(r.card.IsPaused());
         EXPECT_EQ(r.card.CallCount(ECall::Write), 2);
         EXPECT_TRUE(Has(r.Header(0), WHDR_PREPARED | WHDR_INQUEUE));
         EXPECT_TRUE(Has(r.Header(1), WHDR_PREPARED | WHDR_INQUEUE));
         EXPECT_EQ(r.Header(2)->dwFlags, 0u);
     }},
    {"write of slot 1 fails", [](Rig& r) {
         ASSERT_TRUE(r.device.Open(&r.window));
         r.card.FailCall(ECall::Write, kRefused, 1);
     },
     [](Rig& r) { return r.device.QueueBuffers(); }, FALSE, {kWriteFailed},
     [](Rig& r, int) {
         EXPECT_TRUE(r.card.IsPaused());
         EXPECT_EQ(r.Header(1)->dwFlags, WHDR_PREPARED);
         EXPECT_EQ(r.card.CallCount(ECall::Prepare), 2);
     }},
    {"requeue of a queued header", [](Rig& r) { r.OpenAndQueue(); },
     [](Rig& r) { return r.device.RequeueBuffer(r.Header(0)); }, FALSE, {}, NoDeviceCall},
    {"requeue after reset (done, not prepared)", [](Rig& r) {
         r.OpenAndQueue();
         r.device.Reset();
         ASSERT_EQ(r.Header(0)->dwFlags, WHDR_DONE);
     },
     [](Rig& r) { return r.device.RequeueBuffer(r.Header(0)); }, FALSE, {}, NoDeviceCall},
    {"requeue whose unprepare fails goes on", [](Rig& r) {
         r.PlayFirstBuffer();
         r.card.FailCall(ECall::Unprepare, kRefused);
     },
     [](Rig& r) { return r.device.RequeueBuffer(r.Header(0)); }, TRUE, {kUnprepareFailed},
     [](Rig& r, int) {
         EXPECT_TRUE(Has(r.Header(0), WHDR_PREPARED | WHDR_INQUEUE));
         EXPECT_EQ(r.card.CallCount(ECall::Write), kBufferCount + 1);
     }},
    // The device refuses to queue a header that is not prepared, so the write fails too.
    {"requeue whose prepare fails goes on to the write", [](Rig& r) {
         r.PlayFirstBuffer();
         r.card.FailCall(ECall::Prepare, kRefused);
     },
     [](Rig& r) { return r.device.RequeueBuffer(r.Header(0)); }, FALSE,
     {kPrepareOnRequeue, kWriteFailed},
     [](Rig& r, int) { EXPECT_EQ(r.card.CallCount(ECall::Write), kBufferCount + 1); }},
    {"requeue whose write fails", [](Rig& r) {
         r.PlayFirstBuffer();
         r.card.FailCall(ECall::Write, kRefused);
     },
     [](Rig& r) { return r.device.RequeueBuffer(r.Header(0)); }, FALSE, {kWriteFailed},
     [](Rig& r, int) { EXPECT_FALSE(Has(r.Header(0), WHDR_INQUEUE)); }},
    {"requeue after close", [](Rig& r) {
         r.PlayFirstBuffer();
         ASSERT_TRUE(r.device.Close());
     },
     [](Rig& r) { return r.device.RequeueBuffer(r.Header(0)); }, FALSE, {}, NoDeviceCall},
    {"requeue of another device's header", [](Rig& r) { r.PlayFirstBuffer(); },
     [](Rig& r) {
         static WAVEHDR foreign{};
         foreign.dwFlags = WHDR_PREPARED | WHDR_DONE;
         return r.device.RequeueBuffer(&foreign);
     },
     FALSE, {}, NoDeviceCall},
    {"reset before open", Nothing, [](Rig& r) { r.device.Reset(); return TRUE; }, TRUE, {},
     NoDeviceCall},
    {"reset that fails is ignored", [](Rig& r) {
         r.OpenAndQueue();
         r.card.FailCall(ECall::Reset, kRefused);
     },
     [](Rig& r) { r.device.Reset(); return TRUE; }, TRUE, {},
     [](Rig& r, int) { EXPECT_EQ(r.card.CallCount(ECall::Unprepare), 0); }},
    {"close fails", [](Rig& r) {
         ASSERT_TRUE(r.device.Open(&r.window));
         r.card.FailCall(ECall::Close, kRefused);
     },
     [](Rig& r) { return r.device.Close(); }, FALSE, {kCloseFailed},
     [](Rig& r, int) { EXPECT_EQ(r.device.m_hWaveOut, nullptr); }},
    {"close while closed", Nothing, [](Rig& r) { return r.device.Close(); }, TRUE, {}, NoDeviceCall},
};

TEST(WaveOut2Failures, EachRowOfTheTable)
{
    for (const FailureCase& row : kFailureCases) {
        SCOPED_TRACE(row.name);
        Rig rig;
        row.arrange(rig);
        const std::size_t nBoxesBefore = rig.boxes.Texts().size();
        ASSERT_EQ(nBoxesBefore, 0u) << "arrangement showed a message";
        const int nCallsBefore = rig.card.TotalCalls();
        EXPECT_EQ(row.act(rig), row.expected);
        EXPECT_EQ(rig.boxes.Texts(), row.messages);
        EXPECT_TRUE(rig.boxes.AllOkOnly());
        row.check(rig, nCallsBefore);
    }
}

TEST(WaveOut2, QueuesEverySlotInOrderSilencedAndPausedUntilRestart)
{
    Rig rig;
    ASSERT_TRUE(rig.device.Open(&rig.window));
    // Left over from an earlier run: must not be heard.
    const std::vector<std::int16_t> noise(2 * kFrames * kBufferCount, 1234);
    rig.device.WriteFrames(0, 0, noise.data(), kFrames * kBufferCount);
    ASSERT_TRUE(rig.device.QueueBuffers());

    EXPECT_TRUE(rig.card.IsPaused());
    EXPECT_EQ(rig.card.Advance(kFrames), 0u);
    EXPECT_TRUE(rig.window.Drain().empty());
    for (int i = 0; i < kBufferCount; ++i) {
        const WAVEHDR* pHeader = rig.Header(i);
        EXPECT_EQ(pHeader->lpData, reinterpret_cast<char*>(rig.device.m_pBuff->m_ppData[i]));
        EXPECT_EQ(pHeader->dwBufferLength, static_cast<DWORD>(kBufferSize));
        EXPECT_EQ(pHeader->dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
        EXPECT_EQ(pHeader->dwUser, 0u);
        EXPECT_EQ(pHeader->dwLoops, 0u);
    }

    ASSERT_EQ(waveOutRestart(rig.device.m_hWaveOut), MMSYSERR_NOERROR);
    EXPECT_EQ(rig.card.Advance(kFrames * kBufferCount), static_cast<std::size_t>(kFrames * kBufferCount));
    const std::vector<PostedMessage> notices = rig.window.Drain();
    ASSERT_EQ(notices.size(), static_cast<std::size_t>(kBufferCount));
    for (int i = 0; i < kBufferCount; ++i) {
        EXPECT_EQ(notices[i].message, MM_WOM_DONE);
        EXPECT_EQ(notices[i].wParam, reinterpret_cast<WPARAM>(rig.device.m_hWaveOut));
        EXPECT_EQ(notices[i].lParam, reinterpret_cast<LPARAM>(rig.Header(i)));
    }
    for (std::int16_t sample : rig.card.PlayedFrames())
        ASSERT_EQ(sample, 0);
}

TEST(WaveOut2, ResetReturnsQueuedHeadersAndKeepsAnUnqueuedOnePrepared)
{
    Rig rig;
    ASSERT_TRUE(rig.device.Open(&rig.window));
    rig.card.FailCall(ECall::Write, kRefused, 2);
    ASSERT_FALSE(rig.device.QueueBuffers());
    rig.card.ClearFailures();

    rig.device.Reset();

    EXPECT_EQ(rig.Header(0)->dwFlags, WHDR_DONE);
    EXPECT_EQ(rig.Header(1)->dwFlags, WHDR_DONE);
    EXPECT_EQ(rig.Header(2)->dwFlags, WHDR_PREPARED);
    EXPECT_EQ(rig.window.Drain().size(), 2u);
    EXPECT_NE(rig.device.m_hWaveOut, nullptr);
}

// The ring as the render thread sees it: stream frame n, written at ring
// position n, is played as frame n, lap after lap, while the window re-queues
// every finished buffer.
TEST(WaveOut2, FourBuffersCirculateForManyLaps)
{
    constexpr int kRing = kFrames * kBufferCount;
    constexpr int kAhead = 3969; // 90 ms at 44100 Hz
    constexpr std::size_t kLaps = 12;
    auto sample = [](std::uint64_t n) { return static_cast<std::int16_t>(n * 7 % 65521); };

    Rig rig;
    rig.OpenAndQueue();
    CRingWriter writer(rig.device, kAhead, [&](std::uint64_t n, std::int16_t* pFrame) {
        pFrame[0] = sample(n);
        pFrame[1] = static_cast<std::int16_t>(~sample(n));
    });
    ASSERT_EQ(waveOutRestart(rig.device.m_hWaveOut), MMSYSERR_NOERROR);
    std::size_t nChunk = 300;
    std::vector<LPARAM> order;
    while (rig.card.Position() < kLaps * kRing) {
        writer.WriteAhead();
        rig.card.Advance(nChunk);
        nChunk = nChunk * 5 % 3001 + 1; // odd sizes that straddle buffers
        for (const PostedMessage& notice : rig.window.Drain()) {
            order.push_back(notice.lParam);
            ASSERT_TRUE(rig.device.RequeueBuffer(reinterpret_cast<WAVEHDR*>(notice.lParam)));
        }
    }

    EXPECT_EQ(rig.card.StarvedFrames(), 0u);
    ASSERT_GE(order.size(), kLaps * kBufferCount);
    for (std::size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i], reinterpret_cast<LPARAM>(rig.Header(static_cast<int>(i % kBufferCount))));
    const std::vector<std::int16_t> played = rig.card.PlayedFrames();
    for (std::uint64_t n = 0; n < played.size() / 2; ++n) {
        ASSERT_EQ(played[2 * n], sample(n)) << "frame " << n;
        ASSERT_EQ(played[2 * n + 1], static_cast<std::int16_t>(~sample(n))) << "frame " << n;
    }

    // Stop as the engine does: the late notices change nothing.
    rig.device.Reset();
    const int nCallsBefore = rig.card.TotalCalls();
    EXPECT_EQ(rig.window.RelayTo(rig.device), 0u);
    EXPECT_EQ(rig.card.TotalCalls(), nCallsBefore);
    EXPECT_TRUE(rig.device.Close());
    EXPECT_FALSE(rig.card.IsOpen());
    EXPECT_TRUE(rig.boxes.Texts().empty());
}

struct WriteCase {
    const char* name;
    int nBufferSize;
    int nBufferCount;
    int nBuffer;
    int nOffset;
    int nFrames;
};

// F = 8192 for the engine's ring, F = 10 for the small one (42 bytes: the
// two bytes over a whole frame are never written).
const WriteCase kWriteCases[] = {
    {"wraps at the ring's end", kBufferSize, kBufferCount, kBufferCount - 1, kFrames - 10, 25},
    {"index past the last buffer", kBufferSize, kBufferCount, kBufferCount + 3, 5, 7},
    {"offset past the buffer's end", kBufferSize, kBufferCount, 1, kFrames + 100, 3},
    {"more than the ring", kBufferSize, kBufferCount, 2, 5, kFrames * kBufferCount + 1000},
    {"exactly the ring from offset 0", kBufferSize, kBufferCount, 0, 0, kFrames * kBufferCount},
    {"inside one buffer", kBufferSize, kBufferCount, 1, 10, 100},
    {"zero frames", kBufferSize, kBufferCount, 2, 5, 0},
    {"small ring, whole buffers between", 42, 3, 1, 9, 23},
    {"small ring, more than the ring", 42, 3, 2, 3, 31},
};

TEST(WaveOut2, WriteFramesClampsAndWrapsLikeTheRing)
{
    constexpr std::int16_t kUntouched = 0x7F7F;
    for (const WriteCase& row : kWriteCases) {
        SCOPED_TRACE(row.name);
        CWaveOut2 device(&kFormat, WAVE_MAPPER, row.nBufferSize, row.nBufferCount);
        CWaveBuff& buff = *device.m_pBuff;
        const int nPerBuffer = row.nBufferSize / 4;
        const int nRing = nPerBuffer * row.nBufferCount;
        for (BYTE* pData : buff.m_ppData)
            std::fill_n(reinterpret_cast<std::int16_t*>(pData), row.nBufferSize / 2, kUntouched);

        // Source values stay below the marker of untouched frames.
        auto value = [](int k) { return static_cast<std::int16_t>(k % 30000 + 1); };
        std::vector<std::int16_t> source;
        for (int k = 0; k < row.nFrames; ++k) {
            source.push_back(value(k));
            source.push_back(static_cast<std::int16_t>(~value(k)));
        }
        device.WriteFrames(row.nBuffer, row.nOffset, source.data(), row.nFrames);

        // Frame k of the source lands at ring position start + k, modulo the
        // ring; of a source longer than the ring only the first lap is kept.
        std::vector<std::int16_t> expected(static_cast<std::size_t>(nRing), kUntouched);
        const int nStart = std::min(row.nBuffer, row.nBufferCount - 1) * nPerBuffer +
                           std::min(row.nOffset, nPerBuffer - 1);
        for (int k = 0; k < std::min(row.nFrames, nRing); ++k)
            expected[static_cast<std::size_t>((nStart + k) % nRing)] = value(k);
        for (int n = 0; n < nRing; ++n) {
            const auto* pFrame =
                reinterpret_cast<const std::int16_t*>(buff.m_ppData[n / nPerBuffer]) + 2 * (n % nPerBuffer);
            const std::int16_t left = expected[static_cast<std::size_t>(n)];
            ASSERT_EQ(pFrame[0], left) << "ring frame " << n;
            ASSERT_EQ(pFrame[1], left == kUntouched ? kUntouched : static_cast<std::int16_t>(~left)) << "ring frame " << n;
        }
    }
}

TEST(WaveOut2, WriteFramesAtTheLastBufferSplitsTenAndFifteen)
{
    CWaveOut2 device(&kFormat, WAVE_MAPPER, kBufferSize, kBufferCount);
    const std::vector<std::int16_t> source(2 * 25, 99);
    device.WriteFrames(kBufferCount - 1, kFrames - 10, source.data(), 25);
    auto frame = [&](int nBuffer, int nOffset) {
        return reinterpret_cast<const std::int16_t*>(device.m_pBuff->m_ppData[nBuffer])[2 * nOffset];
    };
    EXPECT_EQ(frame(kBufferCount - 1, kFrames - 11), 0);
    EXPECT_EQ(frame(kBufferCount - 1, kFrames - 10), 99);
    EXPECT_EQ(frame(kBufferCount - 1, kFrames - 1), 99);
    EXPECT_EQ(frame(0, 14), 99);
    EXPECT_EQ(frame(0, 15), 0);
}

} // namespace
