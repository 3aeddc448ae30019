#include <QComboBox>
#include <QTest>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include "CWaveOut2.h"
#include "ServerNotResponding.h"
#include "CResultsKeeper.h"
#include "CTonePolicy.h"
#include "VelmoraDlgFixture.h"

namespace {

enum class Press { Manual, Auto };

struct Presentation {
    std::int32_t nMode;
    int nEar;
    int nBand;
};

class PresentationControllerTest : public VelmoraDlgFixture {
protected:
    void SetUp() override
    {
        VelmoraDlgFixture::SetUp();
        OpenWindow();
    }

    void Click(Press press, int nEar, int nBand)
    {
        QPushButton* button = press == Press::Auto ? AutoButton(nEar, nBand) : ManualButton(nEar, nBand);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // State, captions, timer, timer resolution and engine all agree with `expected`.
    void ExpectPresentation(const Presentation& expected)
    {
        CVelmoraDlg& dlg = *m_pDlg;
        EXPECT_EQ(dlg.m_nMode, expected.nMode);
        EXPECT_EQ(dlg.m_nActiveEar, expected.nEar);
        EXPECT_EQ(dlg.m_nActiveBand, expected.nBand);
        const bool bRunning = expected.nMode != MODE_NONE;
        for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow) {
            const bool bActive = bRunning && nRow == Row(expected.nEar, expected.nBand);
            EXPECT_EQ(dlg.m_autoButtons[nRow]->text(),
                      bActive && expected.nMode == MODE_AUTO ? QStringLiteral("停止") : QStringLiteral("自動"))
                << "row " << nRow;
            EXPECT_EQ(dlg.m_manualButtons[nRow]->text(),
                      bActive && expected.nMode == MODE_MANUAL ? QStringLiteral("停止") : QStringLiteral("手動"))
                << "row " << nRow;
        }
        EXPECT_EQ(CTimerService::Instance().ActiveTimers(), bRunning ? 1u : 0u);
        EXPECT_EQ(CTimerService::Instance().PeriodDepth(), bRunning ? 1 : 0);
        EXPECT_EQ(dlg.m_pSynth->m_bRunning, bRunning ? TRUE : FALSE);
        if (!bRunning)
            return;
        EXPECT_EQ(Oscillator().m_dFrequency, BAND_FREQUENCIES[expected.nBand]);
        EXPECT_EQ(dlg.m_pSynth->m_bLeftChannel, expected.nEar == 0 ? 1 : 0);
        EXPECT_EQ(dlg.m_pSynth->m_bRightChannel, expected.nEar == 0 ? 0 : 1);
    }

    // Ticks until the presentation ends, noting the amplitude of every tone-on.
    std::vector<double> TicksUntilIdle(int nLimit)
    {
        std::vector<double> tones;
        for (int i = 0; i < nLimit && m_pDlg->m_nMode != MODE_NONE; ++i) {
            const bool bWasOn = Gate();
            Tick();
            if (!bWasOn && Gate())
                tones.push_back(Oscillator().m_dAmplitude);
        }
        return tones;
    }

    static double A(int p) { return std::pow(1000.0, p / 100.0) / 1000.0; }
};

// A profile picked while 右 1000 Hz plays at −6 dBFS counts from its next tone.
TEST_F(PresentationControllerTest, AProfileChangedWhileAChannelPlaysHoldsItsNextToneToIt)
{
    const struct {
        const char* name;
        FrequencyTable offsets;
        bool bConfirmed;
        std::optional<double> dNextTone; // nothing: the presentation stops
        std::string message;
    } cases[] = {
        // 100 dB HL is −10 dBFS: the tone comes down to the slider's new top, 83.
        {"capped", {{1000, 110.0}}, true, A(83), ""},
        {"loud, not confirmed", {{1000, 110.0}}, false, std::nullopt,
         "校正プロファイルが変わり、80 dB HL を超える音になるため止めました。"},
        {"no offset", {{8000, 110.0}}, true, std::nullopt, CTonePolicy::NoOffsetText(1000)},
        {"quiet enough", {{1000, 50.0}}, false, A(90), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow();
        m_messages.clear();
        Slider(1, 3)->setValue(90);
        m_pDlg->ToggleManual(1, 3);
        for (int i = 0; i < 3; ++i)
            Tick();
        if (c.bConfirmed)
            m_pDlg->m_pPolicy->Confirm();
        m_pDlg->m_pResults->m_session.m_info.profile = SessionProfile{"A", "spl", "", c.offsets};
        m_pDlg->ApplyLevelCap();
        EXPECT_EQ(m_messages, c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
        if (!c.dNextTone) {
            ExpectPresentation({MODE_NONE, -1, -1});
            continue;
        }
        ExpectPresentation({MODE_MANUAL, 1, 3});
        std::vector<double> tones;
        for (int i = 0; i < 6; ++i) {
            const bool bWasOn = Gate();
            Tick();
            if (!bWasOn && Gate())
                tones.push_back(Oscillator().m_dAmplitude);
        }
        EXPECT_EQ(tones, std::vector<double>(2, *c.dNextTone));
        m_pDlg->ToggleManual(1, 3);
    }
}

// The calibration window's steady −20 dBFS tone at 1000 Hz obeys the same policy.
TEST_F(PresentationControllerTest, TheCalibrationToneAsksTheTonePolicyToo)
{
    const struct {
        const char* name;
        std::optional<FrequencyTable> offsets;
        bool bAnswer;
        bool bPlays;
        int nAsked;
        std::vector<std::string> messages;
    } cases[] = {
        {"no profile", std::nullopt, false, true, 0, {}},
        {"95 dB HL, yes", FrequencyTable{{1000, 115.0}}, true, true, 1, {}},
        {"95 dB HL, no", FrequencyTable{{1000, 115.0}}, false, false, 1, {}},
        {"105 dB HL", FrequencyTable{{1000, 125.0}}, true, false, 0,
         {"この音量では校正音が 100 dB HL を超えます。音量を下げてから校正してください。"}},
        {"no offset", FrequencyTable{{4000, 50.0}}, true, false, 0, {CTonePolicy::NoOffsetText(1000)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow();
        m_messages.clear();
        int nAsked = 0;
        m_pDlg->m_askLoudLevel = [&] {
            ++nAsked;
            return c.bAnswer;
        };
        if (c.offsets)
            m_pDlg->m_pResults->m_session.m_info.profile = SessionProfile{"A", "spl", "", *c.offsets};
        EXPECT_EQ(m_pDlg->PlaySteadyTone(1000, EAR_RIGHT, -20.0), c.bPlays);
        EXPECT_EQ(m_pDlg->m_pSynth->m_bRunning != FALSE, c.bPlays);
        EXPECT_EQ(nAsked, c.nAsked);
        EXPECT_EQ(m_messages, c.messages);
        m_pDlg->StopSteadyTone();
    }
    // A profile that arrives while the tone plays, under which it is 105 dB HL, stops it.
    OpenWindow();
    m_messages.clear();
    ASSERT_TRUE(m_pDlg->PlaySteadyTone(1000, EAR_RIGHT, -20.0));
    m_pDlg->m_pResults->m_session.m_info.profile = SessionProfile{"A", "spl", "", {{1000, 125.0}}};
    m_pDlg->ApplyLevelCap();
    EXPECT_FALSE(m_pDlg->m_pSynth->m_bRunning);
    EXPECT_EQ(m_messages, std::vector<std::string>{"校正プロファイルが変わり、100 dB HL を超える音になるため止めました。"});
}

} // namespace

TEST_F(PresentationControllerTest, EveryRowOfTheStateTable)
{
    struct Step {
        Press press;
        int nEar;
        int nBand;
    };
    struct Case {
        const char* name;
        std::vector<Step> presses;
        Presentation expected;
        int nExpectedSlider; // of the row pressed last; every slider starts at 40
    } const cases[] = {
        {"idle, manual", {{Press::Manual, 0, 3}}, {MODE_MANUAL, 0, 3}, 40},
        {"idle, automatic", {{Press::Auto, 1, 9}}, {MODE_AUTO, 1, 9}, 1},
        {"manual, same manual", {{Press::Manual, 0, 3}, {Press::Manual, 0, 3}}, {MODE_NONE, -1, -1}, 40},
        {"manual, other manual", {{Press::Manual, 0, 3}, {Press::Manual, 1, 0}}, {MODE_MANUAL, 1, 0}, 40},
        {"manual, same automatic", {{Press::Manual, 0, 3}, {Press::Auto, 0, 3}}, {MODE_AUTO, 0, 3}, 1},
        {"manual, other automatic", {{Press::Manual, 0, 3}, {Press::Auto, 1, 5}}, {MODE_AUTO, 1, 5}, 1},
        {"automatic, same automatic", {{Press::Auto, 0, 7}, {Press::Auto, 0, 7}}, {MODE_NONE, -1, -1}, 1},
        {"automatic, other automatic", {{Press::Auto, 0, 7}, {Press::Auto, 0, 8}}, {MODE_AUTO, 0, 8}, 1},
        {"automatic, same manual", {{Press::Auto, 0, 7}, {Press::Manual, 0, 7}}, {MODE_MANUAL, 0, 7}, 1},
        {"automatic, other manual", {{Press::Auto, 0, 7}, {Press::Manual, 1, 2}}, {MODE_MANUAL, 1, 2}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow();
        for (QSlider* slider : m_pDlg->m_sliders)
            slider->setValue(40);
        for (const Step& step : c.presses)
            Click(step.press, step.nEar, step.nBand);
        ExpectPresentation(c.expected);
        const Step& last = c.presses.back();
        EXPECT_EQ(Slider(last.nEar, last.nBand)->value(), c.nExpectedSlider);
        if (c.expected.nMode != MODE_NONE) {
            EXPECT_EQ(Oscillator().m_dAmplitude, A(c.nExpectedSlider));
        }
    }
}

TEST_F(PresentationControllerTest, AutomaticStartDependsOnTheStep)
{
    struct Case {
        int nStep;
        int nSlider;
        double dLevel;
        bool bEndsAtFirstTick;
    } const cases[] = {
        {1, 1, 0.0010715193, false},
        {-1, 99, 0.93325430, false},
        {0, 100, 1.0, false},
        {5, 100, 1.4125375, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStep);
        OpenWindow();
        m_pDlg->m_setup.nStep = c.nStep;
        m_pDlg->ToggleAuto(0, 0);
        EXPECT_EQ(Slider(0, 0)->value(), c.nSlider);
        EXPECT_NEAR(g_dLevel, c.dLevel, 1e-7);
        EXPECT_EQ(Oscillator().m_dAmplitude, g_dLevel);
        Tick();
        ExpectPresentation(c.bEndsAtFirstTick ? Presentation{MODE_NONE, -1, -1} : Presentation{MODE_AUTO, 0, 0});
    }
}

TEST_F(PresentationControllerTest, StepZeroSweepsAtFullLevelUntilStopped)
{
    m_pDlg->m_setup.nStep = 0;
    m_pDlg->ToggleAuto(1, 1);
    EXPECT_TRUE(TicksUntilIdle(60).size() == 20u);
    ExpectPresentation({MODE_AUTO, 1, 1});
    EXPECT_EQ(Slider(1, 1)->value(), 100);
    EXPECT_EQ(Oscillator().m_dAmplitude, 1.0);
}

TEST_F(PresentationControllerTest, FullSweepsPresentEveryPositionOnceAndStopPastTheEnd)
{
    struct Case {
        int nStep;
        int nFirst;
        int nLast;
        int nEndSlider;
        int nBeyond;
    } const cases[] = {{1, 1, 100, 100, 101}, {-1, 99, 0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStep);
        OpenWindow();
        g_nTickCount = 0;
        m_pDlg->m_setup.nStep = c.nStep;
        m_pDlg->ToggleAuto(0, 2);
        // The oscillator is gated on from start-up, so the first position sounds at once.
        std::vector<double> tones = {Oscillator().m_dAmplitude};
        const std::vector<double> later = TicksUntilIdle(400);
        tones.insert(tones.end(), later.begin(), later.end());
        ASSERT_EQ(tones.size(), 100u);
        for (std::size_t i = 0; i < tones.size(); ++i)
            ASSERT_EQ(tones[i], A(c.nFirst + c.nStep * static_cast<int>(i))) << "tone " << i;
        EXPECT_EQ(g_nTickCount, 300);
        ExpectPresentation({MODE_NONE, -1, -1});
        EXPECT_EQ(Slider(0, 2)->value(), c.nEndSlider);
        EXPECT_EQ(Oscillator().m_dAmplitude, A(c.nBeyond)) << "written after the last tone-off";
        EXPECT_FALSE(Gate());
    }
}

TEST_F(PresentationControllerTest, ManualCycleIsOnOffUpdate)
{
    m_pDlg->ToggleManual(1, 3);
    EXPECT_TRUE(Gate()) << "the first presentation sounds at once";
    Slider(1, 3)->setValue(70);
    const bool expectedGate[] = {false, false, true, false, false, true};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const double dBefore = Oscillator().m_dAmplitude;
        Tick();
        EXPECT_EQ(static_cast<bool>(Gate()), expectedGate[i]);
        // Only the level update writes, and the slider was read only at the start.
        EXPECT_EQ(Oscillator().m_dAmplitude, dBefore);
    }
    EXPECT_EQ(g_dLevelSent, A(0));
}

TEST_F(PresentationControllerTest, NewPresentationContinuesTheCycle)
{
    struct Case {
        int nTicksBeforeStop;
        bool bSoundsAtOnce;
    } const cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nTicksBeforeStop);
        OpenWindow();
        g_nTickCount = 0;
        m_pDlg->ToggleManual(0, 0);
        for (int i = 0; i < c.nTicksBeforeStop; ++i)
            Tick();
        m_pDlg->ToggleManual(0, 0);
        m_pDlg->ToggleManual(0, 1);
        EXPECT_EQ(static_cast<bool>(Gate()), c.bSoundsAtOnce);
        EXPECT_TRUE(m_pDlg->m_pSynth->m_bRunning);
        Tick();
        EXPECT_EQ(static_cast<bool>(Gate()), (c.nTicksBeforeStop + 1) % 3 == 0);
    }
}

TEST_F(PresentationControllerTest, FirstToneReachesTheCardOnItsEarOnly)
{
    m_pDlg->ToggleManual(1, 3);
    Slider(1, 3)->setValue(100);
    // The card plays by the clock, as a device does, so the render thread
    // keeps ahead of it; the window relays its done notices.
    m_card.StartRealTime();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool bHeard = false;
    std::vector<std::int16_t> played;
    while (!bHeard && std::chrono::steady_clock::now() < deadline) {
        m_pDlg->DispatchPostedMessages();
        played = m_card.PlayedFrames();
        for (std::size_t i = 0; i + 1 < played.size(); i += 2)
            bHeard = bHeard || played[i + 1] != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_card.StopRealTime();
    EXPECT_TRUE(bHeard);
    for (std::size_t i = 0; i < played.size(); i += 2)
        ASSERT_EQ(played[i], 0) << "left sample of frame " << i / 2;
}

TEST_F(PresentationControllerTest, UserSliderMovesReachTheActiveChannelOnly)
{
    const auto key = [](Qt::Key k) { return [k](QSlider* slider) { QTest::keyClick(slider, k); }; };
    // A click on the groove right of the thumb moves it one page (10).
    const auto clickRight = [](QSlider* slider) {
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, slider->height() / 2));
    };
    struct Case {
        const char* name;
        Press press;
        std::function<void(QSlider*)> move;
        int nExpectedSlider;
    } const cases[] = {
        // Automatic: each notice takes the moved position and adds one step.
        {"sweep, key right", Press::Auto, key(Qt::Key_Right), 3},
        {"sweep, key left", Press::Auto, key(Qt::Key_Left), 1},
        {"sweep, click", Press::Auto, clickRight, 12},
        {"manual, key right", Press::Manual, key(Qt::Key_Right), 1},
        {"manual, key end", Press::Manual, key(Qt::Key_End), 100},
        {"manual, click", Press::Manual, clickRight, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow();
        Click(c.press, 0, 4);
        const double dSent = Oscillator().m_dAmplitude;
        Slider(1, 4)->setValue(50);
        c.move(Slider(1, 4));
        EXPECT_NE(Slider(1, 4)->value(), 50) << "the other channel's slider moved";
        EXPECT_EQ(g_dLevel, dSent) << "and changed nothing";
        c.move(Slider(0, 4));
        EXPECT_EQ(Slider(0, 4)->value(), c.nExpectedSlider);
        EXPECT_EQ(g_dLevel, A(c.nExpectedSlider));
        EXPECT_EQ(Oscillator().m_dAmplitude, dSent) << "heard from the next level update";
    }
}

TEST_F(PresentationControllerTest, ProgramSliderMovesAreNoScrollNotices)
{
    m_pDlg->ToggleAuto(0, 6);
    Slider(0, 6)->setValue(50);
    EXPECT_EQ(g_dLevel, A(1));
    EXPECT_EQ(Slider(0, 6)->value(), 50);
}

TEST_F(PresentationControllerTest, DirectionChangeTurnsTheSweepAtTheNextUpdate)
{
    m_pDlg->ToggleAuto(0, 5);
    Tick();
    Tick();
    ASSERT_EQ(Slider(0, 5)->value(), 2);
    QTest::keyClick(m_pDlg->m_cmbDirection, Qt::Key_Down);
    EXPECT_EQ(m_pDlg->m_setup.nStep, -1);
    Tick();
    Tick();
    EXPECT_EQ(Slider(0, 5)->value(), 2);
    Tick();
    EXPECT_EQ(Slider(0, 5)->value(), 1);
    EXPECT_EQ(g_dLevel, A(1));
    QTest::keyClick(m_pDlg->m_cmbDirection, Qt::Key_Up);
    EXPECT_EQ(m_pDlg->m_setup.nStep, 1);
}

TEST_F(PresentationControllerTest, StartFailureLeavesASilentPresentationRunning)
{
    m_card.FailCall(CVirtualWaveOut::ECall::Open, MMSYSERR_ALLOCATED);
    Click(Press::Manual, 0, 3);
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_pDlg->m_nMode, MODE_MANUAL);
    EXPECT_EQ(ManualButton(0, 3)->text(), QStringLiteral("停止"));
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 1u);
    EXPECT_FALSE(m_pDlg->m_pSynth->m_bRunning);
    Tick();
    EXPECT_FALSE(Gate()) << "the ticks go on gating the oscillator";
    Click(Press::Manual, 0, 3);
    EXPECT_EQ(m_pDlg->m_nMode, MODE_NONE);
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
    EXPECT_EQ(CTimerService::Instance().PeriodDepth(), 0);
}

// A start whose timer cannot be had would play one unbroken tone that never
// steps: it stops at once, says so, and the pressed channel stays as it was.
TEST_F(PresentationControllerTest, StartWithoutATimerStopsTheToneAndLeavesTheChannel)
{
    struct Case {
        const char* szWhat;
        Press press;
        bool bOtherRunning;
    };
    const Case cases[] = {
        {"manual from idle", Press::Manual, false},
        {"automatic from idle", Press::Auto, false},
        {"automatic while another row plays", Press::Auto, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        if (c.bOtherRunning)
            Click(Press::Manual, 1, 1);
        Slider(0, 3)->setValue(37);
        m_messages.clear();
        CTimerService::Instance().SetRefuseNew(true);
        Click(c.press, 0, 3);
        CTimerService::Instance().SetRefuseNew(false);
        ExpectPresentation({MODE_NONE, MODE_NONE, MODE_NONE});
        EXPECT_EQ(Slider(0, 3)->value(), 37);
        EXPECT_FALSE(m_card.IsOpen()) << "the engine has let go of the device";
        EXPECT_EQ(m_messages,
                  std::vector<std::string> {"タイマーを作成できなかったため、測定を開始できませんでした。"});
    }
    Click(Press::Auto, 0, 3);
    ExpectPresentation({MODE_AUTO, 0, 3});
    EXPECT_EQ(m_messages.size(), 1U) << "the next press starts as usual";
}

TEST_F(PresentationControllerTest, DoneNoticesAreRelayedOnlyWhileTheEngineRuns)
{
    WAVEHDR header{};
    header.dwFlags = WHDR_PREPARED | WHDR_DONE;
    PostMessage(m_pDlg.get(), MM_WOM_DONE, 0, reinterpret_cast<LPARAM>(&header));
    m_pDlg->DispatchPostedMessages();
    EXPECT_EQ(m_card.CallCount(CVirtualWaveOut::ECall::Write), 0);

    m_pDlg->ToggleManual(0, 0);
    const int nWrites = m_card.CallCount(CVirtualWaveOut::ECall::Write);
    m_card.Advance(8192); // finishes the first buffer
    m_pDlg->DispatchPostedMessages();
    EXPECT_EQ(m_card.CallCount(CVirtualWaveOut::ECall::Write), nWrites + 1);
}

TEST_F(PresentationControllerTest, TickOfAStoppedTimerDoesNothing)
{
    m_pDlg->ToggleManual(0, 0);
    const UINT uOldTimer = static_cast<UINT>(m_pDlg->m_nTimerID);
    m_pDlg->ToggleManual(0, 1);
    PostMessage(m_pDlg.get(), WM_PRESENTATION_TICK, uOldTimer, 0);
    m_pDlg->DispatchPostedMessages();
    EXPECT_EQ(g_nTickCount, 0);
    m_pDlg->ToggleManual(0, 1);
    PostMessage(m_pDlg.get(), WM_PRESENTATION_TICK, static_cast<UINT>(m_pDlg->m_nTimerID), 0);
    m_pDlg->DispatchPostedMessages();
    EXPECT_EQ(g_nTickCount, 0);
    EXPECT_TRUE(Gate());
}

// A failed start shows its message in a nested event loop, which runs the
// ticks already posted. One of the stopped presentation's timer must not act
// on the presentation being started.
TEST_F(PresentationControllerTest, StrayTickDuringAFailedStartActsOnNothing)
{
    m_pDlg->ToggleManual(0, 0);
    const UINT uOldTimer = static_cast<UINT>(m_pDlg->m_nTimerID);
    PostMessage(m_pDlg.get(), WM_PRESENTATION_TICK, uOldTimer, 0); // on its way
    SetMessageBoxPresenter([this](const std::string& text, UINT) {
        m_messages.push_back(text);
        m_pDlg->DispatchPostedMessages();
    });
    m_card.FailCall(CVirtualWaveOut::ECall::Open, MMSYSERR_ALLOCATED);
    m_pDlg->ToggleManual(0, 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(g_nTickCount, 0);
    EXPECT_EQ(m_pDlg->m_nPresentationTicks, 0);
    EXPECT_NE(static_cast<UINT>(m_pDlg->m_nTimerID), uOldTimer);
}

// A lost sound output ends the presentation as the button would, says so,
// and the next press starts again once the device is back.
TEST_F(PresentationControllerTest, LostDeviceStopsThePresentationWithAMessage)
{
    Click(Press::Auto, 1, 4);
    Tick();
    m_card.LoseDevice();
    m_pDlg->DispatchPostedMessages();
    ExpectPresentation({MODE_NONE, -1, -1});
    EXPECT_FALSE(m_card.IsOpen());
    EXPECT_EQ(m_messages, std::vector<std::string>{"再生デバイスが使用できなくなりました。測定を中止しました。"});
    m_card.LoseDevice(); // closed: nothing more to say
    m_pDlg->DispatchPostedMessages();
    EXPECT_EQ(m_messages.size(), 1u);
    Click(Press::Manual, 0, 2);
    ExpectPresentation({MODE_MANUAL, 0, 2});
}

// A stuck sound server: its notice ends the presentation as a lost device
// does and says so once; a notice from a device the stop has already closed
// is said too, since that stop is what met the stuck server.
TEST_F(PresentationControllerTest, StuckServerNoticeEndsThePresentationAndSaysSoOnce)
{
    const std::vector<std::string> once{"サウンドサーバーが応答しません。"};
    Click(Press::Auto, 1, 4);
    Tick();
    ServerNotResponding::Post(m_pDlg.get(), m_pDlg->m_pSynth->m_pWaveOut->m_hWaveOut);
    m_pDlg->DispatchPostedMessages();
    ExpectPresentation({MODE_NONE, -1, -1});
    EXPECT_EQ(AutoButton(1, 4)->text(), QStringLiteral("自動"));
    EXPECT_FALSE(m_card.IsOpen());
    EXPECT_EQ(m_messages, once);

    Click(Press::Manual, 0, 2);
    const HWAVEOUT hClosed = m_pDlg->m_pSynth->m_pWaveOut->m_hWaveOut;
    Click(Press::Manual, 0, 2);
    m_messages.clear();
    ServerNotResponding::Post(m_pDlg.get(), hClosed);
    m_pDlg->DispatchPostedMessages();
    ExpectPresentation({MODE_NONE, -1, -1});
    EXPECT_EQ(m_messages, once);
}

TEST_F(PresentationControllerTest, RealTimerTicksRunOnTheWindowThread)
{
    CTimerService::Instance().SetManual(false);
    // Does the event loop's part (running the posted ticks) and nothing else.
    const auto waitFor = [this](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            m_pDlg->DispatchPostedMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    };
    m_pDlg->m_setup.nInterval = 100;
    m_pDlg->ToggleManual(0, 0);
    EXPECT_TRUE(waitFor([] { return g_nTickCount >= 4; }));
    m_pDlg->ToggleManual(0, 0);
    const std::int32_t nTicks = g_nTickCount;

    // A sweep past its end stops itself from a tick, with the engine's Stop on this thread.
    m_pDlg->m_setup.nStep = 5;
    m_pDlg->ToggleAuto(1, 0);
    EXPECT_TRUE(waitFor([this] { return m_pDlg->m_nMode == MODE_NONE; }));
    EXPECT_EQ(g_nTickCount, nTicks + 1);
    EXPECT_EQ(AutoButton(1, 0)->text(), QStringLiteral("自動"));
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
    EXPECT_FALSE(m_pDlg->m_pSynth->m_bRunning);
}

TEST_F(PresentationControllerTest, ProfileCapsTheSweepAtOneHundredDbHlAndAsksOnceBeforeLoudTones)
{
    OpenWindow();
    // The look-up of the output runs first; a profile applied before it ends would be replaced.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_pDlg->m_pResults->m_found && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(m_pDlg->m_pResults->m_found);
    FoundProfile found = *m_pDlg->m_pResults->m_found;
    CalibrationProfile profile;
    profile.offsets = {{1000, 50.0}, {8000, 115.0}}; // 8000 Hz: 100 dB HL at −15 dBFS, position 75
    found.choice.profile = profile;
    m_pDlg->m_pResults->ApplyFound(found);
    m_pDlg->ApplyLevelCap();
    EXPECT_EQ(Slider(1, 7)->maximum(), 75);
    EXPECT_EQ(Slider(1, 3)->maximum(), 100) << "0 dBFS is 50 dB HL at 1000 Hz";
    EXPECT_EQ(Slider(1, 5)->maximum(), 100) << "no offset: the slider is left alone";
    m_pDlg->ToggleManual(1, 5);
    ExpectPresentation({MODE_NONE, -1, -1});
    EXPECT_EQ(m_messages, std::vector<std::string>{CTonePolicy::NoOffsetText(3000)}) << "no offset: no tone";

    int nAsked = 0;
    bool bAnswer = false;
    m_pDlg->m_askLoudLevel = [&] {
        ++nAsked;
        return bAnswer;
    };
    m_pDlg->m_setup.nStep = 1;
    m_pDlg->ToggleAuto(1, 7);
    EXPECT_EQ(nAsked, 1);
    ExpectPresentation({MODE_NONE, -1, -1});

    // What the sweep's end tells the results; the rule that records it at the cap
    // has its own table.
    std::optional<PresentationEnd> ended;
    m_pDlg->m_onPresentationEnd = [&](const PresentationEnd& end) { ended = end; };
    bAnswer = true;
    m_pDlg->ToggleAuto(1, 7);
    EXPECT_EQ(nAsked, 2);
    const std::vector<double> tones = TicksUntilIdle(400);
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones.back(), A(75));
    ExpectPresentation({MODE_NONE, -1, -1});
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->ending, EEnding::AboveRange);
    EXPECT_EQ(ended->nTopPos, 75);

    m_pDlg->ToggleAuto(1, 7);
    EXPECT_EQ(nAsked, 2) << "confirmed once per session";
    m_pDlg->ToggleAuto(1, 7);
}
