// The engine with its real render thread, on the virtual sound card.
#include "CStereoSynthesis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CScopedWaveOutBackend.h"
#include "CVirtualWaveOut.h"
#include "CWaveOut2.h"
#include "MessageBox.h"

namespace {

using namespace std::chrono_literals;
using ECall = CVirtualWaveOut::ECall;

constexpr UINT kClipNotice = WM_APP + 2;
constexpr auto kDeadline = 10s;

class CRenderThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxPresenter([this](const std::string& text, UINT) { m_boxes.push_back(text); });
        m_pEngine->AddOscillator();
        COscillator& tone = *m_pEngine->m_arOscillators[0];
        tone.m_dAmplitude = 0.5;
        tone.m_dFrequency = 1000.0;
        m_pEngine->m_bRightChannel = FALSE;
    }
    void TearDown() override
    {
        m_pEngine.reset();
        SetMessageBoxPresenter(nullptr);
    }

    bool WaitForPositionCalls(int nCalls) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (m_card.CallCount(ECall::Position) < nCalls) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::vector<std::string> m_boxes;
    CVirtualWaveOut m_card;
    CScopedWaveOutBackend m_use{m_card};
    CNoticeRecorder m_window;
    std::unique_ptr<CStereoSynthesis> m_pEngine = std::make_unique<CStereoSynthesis>(&m_window, 44100);
};

// Every step asks the card for its position; the first comes from Start
// itself, the later ones from the one render thread. A thread left over from
// an earlier start would go on asking after the Stop.
TEST_F(CRenderThreadTest, StartAndStopAThousandTimes)
{
    // Silence: a stop then has no tone to fade out and wait for, on a card
    // whose clock stands still.
    m_pEngine->m_arOscillators[0]->m_dAmplitude = 0.0;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const int before = m_card.CallCount(ECall::Position);
        m_pEngine->Start();
        ASSERT_EQ(m_pEngine->m_bRunning, TRUE) << cycle;
        ASSERT_TRUE(WaitForPositionCalls(before + 2)) << cycle;
        m_pEngine->Start(); // while running: nothing
        m_pEngine->Stop();
        ASSERT_EQ(m_pEngine->m_bRunning, FALSE);
        ASSERT_FALSE(m_card.IsOpen()) << cycle;
    }
    const int total = m_card.CallCount(ECall::Position);
    std::this_thread::sleep_for(50ms); // a window for a stray thread to show itself
    EXPECT_EQ(m_card.CallCount(ECall::Position), total);
    EXPECT_EQ(m_card.CallCount(ECall::Open), 1000);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(CRenderThreadTest, DestructorStopsARunningEngine)
{
    m_pEngine->Start();
    ASSERT_TRUE(WaitForPositionCalls(2));
    m_pEngine.reset();
    EXPECT_FALSE(m_card.IsOpen());
    const int total = m_card.CallCount(ECall::Position);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(m_card.CallCount(ECall::Position), total);
}

// A failing start leaves no thread (no step ever queries the position) and
// the engine stopped. A failed queueing leaves the device open, so the next
// start fails at the open until a Stop closes it.
TEST_F(CRenderThreadTest, FailedStartsLeaveNoThread)
{
    for (const ECall call : {ECall::Query, ECall::Open, ECall::Prepare, ECall::Write}) {
        m_card.FailCall(call, MMSYSERR_ERROR);
        m_pEngine->Start();
        EXPECT_EQ(m_pEngine->m_bRunning, FALSE) << static_cast<int>(call);
        m_card.ClearFailures();
        if (call == ECall::Prepare || call == ECall::Write) {
            m_boxes.clear();
            m_pEngine->Start();
            EXPECT_EQ(m_pEngine->m_bRunning, FALSE);
            EXPECT_EQ(m_boxes, std::vector<std::string>{"再生デバイスはオープン済みです。"});
        }
        m_pEngine->Stop();
        EXPECT_FALSE(m_card.IsOpen());
    }
    EXPECT_EQ(m_card.CallCount(ECall::Position), 0);
    EXPECT_EQ(m_window.Count(kClipNotice), 0u);
    m_pEngine->Start();
    EXPECT_EQ(m_pEngine->m_bRunning, TRUE);
}

// On a card that plays by the wall clock, the thread keeps it fed: no frame
// starves, and the stream is the tone from frame 0 on, without a gap.
TEST_F(CRenderThreadTest, KeepsARealTimeCardFed)
{
    m_card.StartRealTime();
    m_pEngine->Start();
    ASSERT_EQ(m_pEngine->m_bRunning, TRUE);
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < until) {
        m_window.RequeueDone(*m_pEngine->m_pWaveOut);
        std::this_thread::sleep_for(5ms);
    }
    m_card.StopRealTime(); // first: a reset card would starve until closed
    m_pEngine->Stop();
    EXPECT_EQ(m_card.StarvedFrames(), 0u);

    const std::vector<std::int16_t> played = m_card.PlayedFrames();
    const std::size_t nFrames = played.size() / 2;
    ASSERT_GT(nFrames, 44100u / 2);
    const double inc = 2 * 3.14159265358979323846 / 44.1;
    int mismatches = 0;
    for (std::size_t i = 0; i < nFrames; ++i) {
        const double ideal = 32767.0 * 0.5 * std::sin(static_cast<double>(i) * inc);
        if (std::fabs(played[2 * i] - ideal) > 1.5 || played[2 * i + 1] != 0)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "of " << nFrames << " frames";
}

// A stop in the middle of a tone fades it out: no step from the tone's level
// to silence, and the window has control back soon.
TEST_F(CRenderThreadTest, StopInAToneFadesItOut)
{
    m_card.StartRealTime();
    m_pEngine->Start();
    ASSERT_EQ(m_pEngine->m_bRunning, TRUE);
    while (m_card.Position() < 44100 / 5)
        m_window.RequeueDone(*m_pEngine->m_pWaveOut), std::this_thread::sleep_for(1ms);
    const auto before = std::chrono::steady_clock::now();
    m_pEngine->Stop();
    const auto took = std::chrono::steady_clock::now() - before;
    m_card.StopRealTime();
    EXPECT_LT(took, 1s) << "bounded; the 100 ms figure is the benchmark's";

    const std::vector<std::int16_t> played = m_card.PlayedFrames();
    std::size_t last = played.size() / 2;
    while (last > 0 && played[2 * (last - 1)] == 0)
        --last;
    ASSERT_GT(last, 44100u / 5);
    // The loudest sample of each 1 ms before the end: it falls away smoothly.
    const auto peakOfMs = [&](std::size_t end) {
        int peak = 0;
        for (std::size_t i = end - 44; i < end; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(played[2 * i])));
        return peak;
    };
    const int full = peakOfMs(last - 441);
    EXPECT_GT(full, 16000) << "the tone was at full level 10 ms before its end";
    EXPECT_LT(peakOfMs(last), full / 4) << "the last millisecond is faded";
    EXPECT_LT(peakOfMs(last - 220), full * 3 / 4) << "fading 5 ms before the end";
}

// The window thread reads the burst report while the render thread writes it:
// every copy it gets is whole (a sequence lock), never a mix of two writes.
TEST_F(CRenderThreadTest, TheBurstReportReadsWholeWhileTheRenderThreadWritesIt)
{
    COscillator& tone = *m_pEngine->m_arOscillators[0];
    tone.m_dFrequency = 4000.0;
    tone.SetGate(FALSE);
    m_card.StartRealTime();
    m_pEngine->Start();
    ASSERT_EQ(m_pEngine->m_bRunning, TRUE);
    // A burst of 20 ms every 100 ms from 200 ms on, its release over before the
    // next one, all queued at once: none can come late.
    for (std::uint32_t nStart = 44100 / 5; nStart < 44100 * 3 / 2; nStart += 4410) {
        m_pEngine->SetGateAt(&tone, nStart, TRUE);
        m_pEngine->SetGateAt(&tone, nStart + 882, FALSE);
    }
    int nReads = 0;
    while (m_card.Position() < 44100 * 3 / 2) {
        m_window.RequeueDone(*m_pEngine->m_pWaveOut);
        BurstReport bursts[CBurstLog::kCapacity];
        const int n = tone.m_Bursts.Read(bursts);
        // A torn copy would mix two bursts: one ending before it began, or
        // overlapping its neighbour. (A late step may move a gate, never the order.)
        for (int i = 0; i < n; ++i) {
            ASSERT_LE(bursts[i].dPeak, 0.5);
            if (bursts[i].end == EBurstEnd::Gate) {
                ASSERT_GT(bursts[i].nEndFrame, bursts[i].nStartFrame);
            }
            if (i > 0) {
                ASSERT_GE(bursts[i].nStartFrame, bursts[i - 1].nEndFrame);
                ASSERT_EQ(bursts[i - 1].end, EBurstEnd::Gate);
            }
        }
        ++nReads;
        std::this_thread::sleep_for(100us);
    }
    m_card.StopRealTime();
    m_pEngine->Stop();
    EXPECT_GT(nReads, 100);
    BurstReport bursts[CBurstLog::kCapacity];
    // The latest bursts, less those written ahead of the stop that never played.
    const int n = tone.m_Bursts.Read(bursts);
    ASSERT_GE(n, CBurstLog::kCapacity - 3);
    // Each whole one rose 20 ms into its 66 ms attack of 120 dB: 84 dB below its amplitude.
    for (int i = 0; i < n; ++i) {
        if (bursts[i].end == EBurstEnd::Gate) {
            EXPECT_NEAR(20.0 * std::log10(bursts[i].dPeak / 0.5), -84.0, 1.0) << i;
        }
    }
}

} // namespace
