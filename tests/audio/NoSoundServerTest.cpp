// Run with PULSE_SERVER pointing nowhere: ALSA's default output cannot be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CMessageBoxRecorder.h"
#include "CTestWindow.h"
#include "CWaveOut2.h"

namespace {

TEST(NoSoundServer, QueryAndOpenFailWithTheirMessages)
{
    // Without the test's sound server, ALSA's default may be a real card.
    const char* sink = std::getenv("VELMORA_TEST_SINK");
    if (sink == nullptr || *sink == '\0')
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    CMessageBoxRecorder boxes;
    CTestWindow window;
    CWaveOut2 device(&format, WAVE_MAPPER, 32768, 4);

    EXPECT_FALSE(device.QueryFormat());
    EXPECT_FALSE(device.Open(&window));
    EXPECT_EQ(device.m_hWaveOut, nullptr);
    EXPECT_TRUE(device.Close());
    const std::vector<std::string> expected{
        "オーディオデバイスがないか、サポートされていないフォーマットです。",
        "再生デバイスのオープンに失敗しました。"};
    EXPECT_EQ(boxes.Texts(), expected);
}

} // namespace
