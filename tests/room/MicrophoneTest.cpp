// The microphone on the test sound server: its room heard at the right level,
// an output's monitor refused, a microphone that goes away reported once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "CMicrophone.h"
#include "CTestRoom.h"

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Levels over the last second and a half of frames, once that much is in.
std::optional<BandLevels> LatestLevels(const CMicrophone& microphone)
{
    std::optional<BandLevels> levels;
    WaitFor(
        [&] {
            const std::int64_t nNow = CMicrophone::NowNs();
            levels = microphone.History().Mean(nNow - 1'500'000'000, nNow);
            return levels && levels->nFrames >= 10;
        },
        5000ms);
    return levels;
}

bool HasServer()
{
    return std::getenv("VELMORA_TEST_SINK") != nullptr;
}

} // namespace

TEST(MicrophoneTest, HearsTheRoomAtTheLevelPlayedIntoIt)
{
    if (!HasServer())
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    CTestRoom room;
    ASSERT_TRUE(room.IsReady());
    ASSERT_TRUE(room.Play("sine 1000", -20.0));
    CMicrophone microphone;
    microphone.Start();
    ASSERT_TRUE(WaitFor([&] { return microphone.State() == EMicrophoneState::Listening; }, 3000ms));
    EXPECT_EQ(microphone.Rate(), std::atoi(std::getenv("VELMORA_TEST_SINK_RATE")));
    EXPECT_FALSE(microphone.SourceName().empty());
    // The idle room starts in large blocks: wait for sound, then measure.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::int64_t nNow = CMicrophone::NowNs();
            const auto levels = microphone.History().Mean(nNow - 1'000'000'000, nNow);
            return levels && levels->bandDbfs[3] > -30.0;
        },
        6000ms));
    const std::optional<BandLevels> tone = LatestLevels(microphone);
    ASSERT_TRUE(tone);
    EXPECT_NEAR(tone->bandDbfs[3], -20.0, 1.0);
    EXPECT_LT(tone->bandDbfs[1], -70.0);

    room.Play("whitenoise", -30.0);
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::int64_t nNow = CMicrophone::NowNs();
            const auto levels = microphone.History().Mean(nNow - 1'000'000'000, nNow);
            return levels && levels->bandDbfs[1] > -70.0;
        },
        3000ms));
    const auto start = std::chrono::steady_clock::now();
    microphone.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(microphone.State(), EMicrophoneState::Off);
}

TEST(MicrophoneTest, AnOutputsMonitorIsNoMicrophone)
{
    if (!HasServer())
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    CMicrophone microphone;
    microphone.Start();
    ASSERT_TRUE(WaitFor([&] { return microphone.State() != EMicrophoneState::Starting; }, 3000ms));
    EXPECT_EQ(microphone.State(), EMicrophoneState::None);
    EXPECT_FALSE(microphone.TakeLoss());
}

TEST(MicrophoneTest, AMicrophoneThatGoesIsReportedOnce)
{
    if (!HasServer())
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    CMicrophone microphone;
    {
        CTestRoom room;
        ASSERT_TRUE(room.IsReady());
        room.Play("whitenoise", -40.0);
        microphone.Start();
        ASSERT_TRUE(WaitFor([&] { return microphone.State() == EMicrophoneState::Listening; }, 3000ms));
    }
    ASSERT_TRUE(WaitFor([&] { return microphone.State() == EMicrophoneState::Lost; }, 6000ms));
    EXPECT_TRUE(microphone.TakeLoss());
    EXPECT_FALSE(microphone.TakeLoss());
}
