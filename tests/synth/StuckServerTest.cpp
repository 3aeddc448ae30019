// The sound server stops (SIGSTOP) and later goes on. Meanwhile every call
// the window thread makes returns within its bound: a stop hands the window
// back at once; a start fails with its message, the first one after its
// open's bound, later ones at once. Once the server goes on, the devices left
// to their threads are freed and a start plays again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CBoundedCall.h"
#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CPrivateSoundServer.h"
#include "CStereoSynthesis.h"
#include "CWaveOut2.h"
#include "EnginePlayback.h"
#include "MessageBox.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kNotResponding = "サウンドサーバーが応答しません。";

template <class Action>
Clock::duration TimeOf(Action action)
{
    const auto start = Clock::now();
    action();
    return Clock::now() - start;
}

// The threads left in the stopped server end once it goes on.
bool StuckCallsEnd()
{
    const auto deadline = Clock::now() + 10s;
    while (CBoundedCall::AnyStuck()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class StuckServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("VELMORA_TEST_SINK") == nullptr)
            GTEST_SKIP() << "needs the test's sound server set-up";
        ASSERT_TRUE(m_server.Start());
        setenv("PULSE_SERVER", m_server.Address().c_str(), 1);
        SetMessageBoxPresenter([this](const std::string& text, UINT) { m_boxes.push_back(text); });
        m_engine.AddOscillator();
        COscillator& tone = *m_engine.m_arOscillators[0];
        tone.m_dFrequency = 1000.0;
        tone.m_dAmplitude = 0.5;
    }

    void TearDown() override
    {
        m_server.Thaw();
        EXPECT_TRUE(StuckCallsEnd());
        SetMessageBoxPresenter(nullptr);
    }

    // Once the server goes on, the next start plays as before.
    void ExpectPlaysAfterThaw()
    {
        m_server.Thaw();
        ASSERT_TRUE(StuckCallsEnd()) << "the threads left in the server end when it goes on";
        m_engine.Start();
        ASSERT_EQ(m_engine.m_bRunning, TRUE);
        EXPECT_TRUE(PlayFor(m_engine, m_window, 44100 / 2)) << "the device plays again";
        m_engine.Stop();
    }

    CPrivateSoundServer m_server;
    std::vector<std::string> m_boxes;
    CNoticeRecorder m_window;
    CStereoSynthesis m_engine{&m_window, 44100};
};

} // namespace

TEST_F(StuckServerTest, StopDuringAToneReturnsAtOnceAndTheNextStartSaysWhy)
{
    m_engine.Start();
    ASSERT_EQ(m_engine.m_bRunning, TRUE);
    ASSERT_TRUE(PlayFor(m_engine, m_window, 44100 / 2));

    m_server.Freeze();
    // Fade wait and drop wait together keep the window answering within 200 ms.
    EXPECT_LT(TimeOf([this] { m_engine.Stop(); }), 200ms);
    EXPECT_EQ(m_engine.m_pWaveOut->m_hWaveOut, nullptr);
    EXPECT_TRUE(m_boxes.empty()) << "a late answer alone is no proof: the machine may be loaded";

    const auto first = TimeOf([this] { m_engine.Start(); });
    EXPECT_GT(first, 2s);
    EXPECT_LT(first, 4s);
    EXPECT_EQ(m_engine.m_bRunning, FALSE);
    EXPECT_LT(TimeOf([this] { m_engine.Start(); }), 50ms);
    EXPECT_EQ(m_boxes, std::vector<std::string>(2, kNotResponding));
    ExpectPlaysAfterThaw();
    EXPECT_EQ(m_window.Count(MM_WOM_LOST), 0u);
    EXPECT_EQ(m_boxes.size(), 2u);
}

TEST_F(StuckServerTest, StartWhileStoppedGivesUpAfterItsBoundThenAtOnce)
{
    m_server.Freeze();
    const auto first = TimeOf([this] { m_engine.Start(); });
    EXPECT_GT(first, 2s) << "a healthy but slow open is not given up early";
    EXPECT_LT(first, 4s);
    EXPECT_EQ(m_engine.m_bRunning, FALSE);
    EXPECT_LT(TimeOf([this] { m_engine.Start(); }), 50ms);
    EXPECT_EQ(m_engine.m_bRunning, FALSE);
    EXPECT_EQ(m_boxes, std::vector<std::string>(2, kNotResponding));
    ExpectPlaysAfterThaw();
    EXPECT_EQ(m_window.Count(MM_WOM_STUCK), 0u) << "a failed start says so itself";
    EXPECT_EQ(m_boxes.size(), 2u);
}
