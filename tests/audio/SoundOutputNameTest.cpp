// The sound output's name, from the test sound server and without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SoundOutputName.h"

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

TEST(SoundOutputNameTest, WithoutAServerAnswersSoonWithSomeName)
{
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/velmora-no-sound-server", 1);
    const auto start = std::chrono::steady_clock::now();
    const std::string name = SoundOutputName();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (previous != nullptr)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    EXPECT_FALSE(name.empty());
    // The wait is bounded by one second; the rest is slack for a loaded machine.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}
