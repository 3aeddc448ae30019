// The sound output's name, from the test sound server and without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SoundOutputState.h"

namespace {

// The description pactl gives for the sink of that name.
std::string PactlDescription(const std::string& sink)
{
    std::string output;
    if (FILE* pipe = popen("pactl list sinks 2>/dev/null", "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    const std::size_t name = output.find("Name: " + sink + "\n");
    const std::size_t at = output.find("Description: ", name);
    if (name == std::string::npos || at == std::string::npos)
        return {};
    const std::size_t begin = at + 13;
    return output.substr(begin, output.find('\n', begin) - begin);
}

} // namespace

TEST(SoundOutputNameTest, NamesTheServersDefaultSink)
{
    const char* sink = std::getenv("VELMORA_TEST_SINK");
    if (sink == nullptr)
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    const std::string expected = PactlDescription(sink);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(SoundOutputName(), expected);
}

TEST(SoundOutputNameTest, ReportsTheDefaultSinksVolumeAndMute)
{
    const char* sink = std::getenv("VELMORA_TEST_SINK");
    if (sink == nullptr)
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    struct Case {
        const char* volume;
        const char* mute;
        int nPercent;
        bool bMuted;
    };
    const Case cases[] = {{"37%", "0", 37, false}, {"100%", "1", 100, true}, {"55%", "0", 55, false}};
    for (const Case& c : cases) {
        const std::string set = std::string("pactl set-sink-volume ") + sink + " " + c.volume +
                                " && pactl set-sink-mute " + sink + " " + c.mute;
        ASSERT_EQ(std::system(set.c_str()), 0);
        const SoundOutputState state = QuerySoundOutput();
        EXPECT_EQ(state.nVolumePercent, c.nPercent) << c.volume;
        EXPECT_EQ(state.bMuted, c.bMuted) << c.volume;
    }
    const std::string restore = std::string("pactl set-sink-volume ") + sink + " 100% && pactl set-sink-mute " + sink + " 0";
    ASSERT_EQ(std::system(restore.c_str()), 0);
}

TEST(SoundOutputNameTest, WithoutAServerAnswersSoonWithSomeName)
{
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/velmora-no-sound-server", 1);
    const auto start = std::chrono::steady_clock::now();
    const SoundOutputState state = QuerySoundOutput();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (previous != nullptr)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    EXPECT_FALSE(state.sName.empty());
    EXPECT_EQ(state.nVolumePercent, -1);
    // The wait is bounded by one second; the rest is slack for a loaded machine.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}
