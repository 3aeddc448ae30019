// The sound server dies in the middle of a tone: the device says so once,
// ALSA's own complaints stay off stderr, the stop comes back promptly, and
// once the server is back the next start plays again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CNoticeRecorder.h"
#include "COscillator.h"
#include "CPrivateSoundServer.h"
#include "CStereoSynthesis.h"
#include "CWaveOut2.h"
#include "EnginePlayback.h"
#include "MessageBox.h"

namespace {

using namespace std::chrono_literals;

// stderr goes to a file for the life of this object.
class CStderrCapture {
public:
    CStderrCapture() : m_nSaved(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        std::FILE* file = std::fopen(m_path.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~CStderrCapture() { Restore(); }
    std::string Restore()
    {
        if (m_nSaved >= 0) {
            std::fflush(stderr);
            dup2(m_nSaved, STDERR_FILENO);
            close(m_nSaved);
            m_nSaved = -1;
        }
        std::ifstream in(m_path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path = "/tmp/velmora-lost-server-stderr-" + std::to_string(getpid());
    int m_nSaved;
};

} // namespace

TEST(LostServerTest, KilledServerIsAnnouncedOnceAndAStartAfterItsReturnPlays)
{
    if (std::getenv("VELMORA_TEST_SINK") == nullptr)
        GTEST_SKIP() << "needs the test's sound server set-up";
    CPrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    setenv("PULSE_SERVER", server.Address().c_str(), 1);
    std::vector<std::string> boxes;
    SetMessageBoxPresenter([&boxes](const std::string& text, UINT) { boxes.push_back(text); });
    CStderrCapture errors;
    {
        CNoticeRecorder window;
        CStereoSynthesis engine(&window, 44100);
        engine.AddOscillator();
        COscillator& tone = *engine.m_arOscillators[0];
        tone.m_dFrequency = 1000.0;
        tone.m_dAmplitude = 0.5;
        engine.Start();
        ASSERT_EQ(engine.m_bRunning, TRUE);
        ASSERT_TRUE(PlayFor(engine, window, 44100 / 2));

        server.Kill();
        EXPECT_TRUE(window.WaitForMore(MM_WOM_LOST, 0, 10s)) << "the device tells the window";
        const auto before = std::chrono::steady_clock::now();
        engine.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
        EXPECT_EQ(window.Count(MM_WOM_LOST), 1u);

        ASSERT_TRUE(server.Start());
        engine.Start();
        ASSERT_EQ(engine.m_bRunning, TRUE);
        EXPECT_TRUE(PlayFor(engine, window, 44100 / 2)) << "the device plays again";
        engine.Stop();
    }
    SetMessageBoxPresenter(nullptr);
    const std::string printed = errors.Restore();
    EXPECT_EQ(printed.find("ALSA"), std::string::npos) << printed;
    EXPECT_TRUE(boxes.empty());
}
