// The main window on the real sound output while its sound server is stopped
// (SIGSTOP): the press that stops the tone leaves the window answering, and
// once the server goes on a press plays again. A server that stops with no
// press ends the presentation by itself, with one message.
#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <functional>
#include <thread>

#include "CAlsaWaveOut.h"
#include "CBoundedCall.h"
#include "CPrivateSoundServer.h"
#include "VelmoraDlgFixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kEar = 0;
constexpr int kBand1000Hz = 3;

class StuckServerWindowTest : public VelmoraDlgFixture {
protected:
    // Runs the window's event loop until the condition holds; false after the limit.
    static bool RunUntil(const std::function<bool()>& condition, Clock::duration limit)
    {
        const auto deadline = Clock::now() + limit;
        while (!condition() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }

    bool Playing() const { return m_pDlg->m_nMode == MODE_MANUAL && m_pDlg->m_pSynth->m_bRunning; }

    CPrivateSoundServer m_server;
    // Over the fixture's in-memory card: the program's own output.
    CAlsaWaveOut m_alsa;
    CScopedWaveOutBackend m_useAlsa{m_alsa};
};

} // namespace

TEST_F(StuckServerWindowTest, StoppedServerEndsThePresentationOnceAndTheWindowAnswersMeanwhile)
{
    if (std::getenv("VELMORA_TEST_SINK") == nullptr)
        GTEST_SKIP() << "needs the test's sound server set-up";
    ASSERT_TRUE(m_server.Start());
    setenv("PULSE_SERVER", m_server.Address().c_str(), 1);
    OpenWindow();
    m_pDlg->ToggleManual(kEar, kBand1000Hz);
    ASSERT_TRUE(Playing());
    RunUntil([] { return false; }, 500ms);

    m_server.Freeze();
    // The press comes first; a probe posted right behind it is answered once the press is done.
    QMetaObject::invokeMethod(m_pDlg.get(), [this] { m_pDlg->ToggleManual(kEar, kBand1000Hz); },
                              Qt::QueuedConnection);
    const auto posted = Clock::now();
    Clock::time_point answered{};
    QMetaObject::invokeMethod(m_pDlg.get(), [&answered] { answered = Clock::now(); }, Qt::QueuedConnection);
    ASSERT_TRUE(RunUntil([&answered] { return answered != Clock::time_point{}; }, 5s));
    EXPECT_LT(answered - posted, 200ms);

    RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_pDlg->m_nMode, MODE_NONE);
    EXPECT_EQ(ManualButton(kEar, kBand1000Hz)->text(), QStringLiteral("手動"));

    m_server.Thaw();
    ASSERT_TRUE(RunUntil([] { return !CBoundedCall::AnyStuck(); }, 10s));
    m_pDlg->ToggleManual(kEar, kBand1000Hz);
    EXPECT_TRUE(Playing()) << "a press plays again once the server goes on";
    RunUntil([] { return false; }, 500ms);
    EXPECT_TRUE(m_messages.empty());

    // No press this time: the device finds the stall and the tone ends with the message.
    m_server.Freeze();
    EXPECT_TRUE(RunUntil([this] { return !m_messages.empty(); }, 8s));
    RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(m_messages, std::vector<std::string>{"サウンドサーバーが応答しません。"});
    EXPECT_EQ(m_pDlg->m_nMode, MODE_NONE);
    EXPECT_EQ(ManualButton(kEar, kBand1000Hz)->text(), QStringLiteral("手動"));
    m_server.Thaw();
    EXPECT_TRUE(RunUntil([] { return !CBoundedCall::AnyStuck(); }, 10s));
}
