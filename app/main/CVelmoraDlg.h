#pragma once
// The main window: twenty channel rows, the direction box and the buttons, and
// the presentation controller that turns presses, slider moves and timer ticks
// into tone commands. Everything here runs on the window thread except
// OnPresentationTick, which only posts the tick back to this window.
#include <QIcon>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "CDialog.h"
#include "ChannelEntry.h"
#include "MMSystem.h"
#include "PresentationEnd.h"
#include "Resource.h"
#include "SetupData.h"
#include "StartOptions.h"

class CCalibrationDlg;
class CConfigControl;
class CGuidedDlg;
class CKeyRedirect;
class CMicrophone;
class CProfileFinder;
class CResultsDlg;
class CResultsKeeper;
class CStereoSynthesis;
class CTonePolicy;
class COscillator;
class QAbstractSlider;
class QComboBox;
class QPaintEvent;
class QPushButton;
class QSlider;

constexpr std::int32_t MODE_NONE = -1;
constexpr std::int32_t MODE_MANUAL = 0;
constexpr std::int32_t MODE_AUTO = 1;

// Carries a tick of the presentation timer to the window thread; wParam = timer id.
constexpr UINT WM_PRESENTATION_TICK = WM_APP + 0x10;

class CVelmoraDlg : public CDialog {
public:
    explicit CVelmoraDlg(QWidget* parent = nullptr);
    ~CVelmoraDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    // Runs OnDestroy while the window is still on screen: a box about the
    // last save then shows and waits for the person, before the program ends.
    void done(int nResult) override;

    void CreateEngine();
    void OnPaint(QPaintEvent* pEvent);
    QIcon OnQueryDragIcon() const;
    void OnBnClickedSettings();
    void OnBnClickedHelp();
    void OnBnClickedResults();
    // Once the window is up: what the command line asked for.
    void ActOnStartOptions();
    // Opens the guided test window, focused, at a new test unless one is under way.
    void OpenGuidedTest();
    // While a guided test is under way, the channels play nothing.
    bool IsGuidedTestRunning() const;
    // The window menu's commands: the About entry opens the About box.
    void OnSysCommand(UINT nID, LPARAM lParam);

    // Presentation controller.
    void ToggleManual(std::int32_t nEar, std::int32_t nBand);
    void ToggleAuto(std::int32_t nEar, std::int32_t nBand);
    void StopPresentation();
    double LevelFromSlider();
    // The work of one timer tick; a tick of a timer that is no longer current does nothing.
    void PresentationTick(UINT uTimerID);
    void OnHScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar);
    void OnCbnSelchangeDirection();
    void OnDeviceLost(HWAVEOUT hWaveOut);
    void OnServerNotResponding(HWAVEOUT hWaveOut);

    // Amplitude of slider position p: 1000^(p/100) / 1000.
    static double LevelOf(int nPos);
    // The highest slider position a channel may play: the top, or lower when the
    // session's profile puts the level cap below it.
    int TopPosition(int nFrequency) const;
    // Sets every slider's top to its channel's TopPosition, and holds the running
    // presentation or steady tone to the profile now in force.
    void ApplyLevelCap();
    // True when the tone policy lets a tone at slider position nPos play, after
    // the question when it asks for one; false, saying why, where it plays nothing.
    bool ConfirmLoudLevel(int nFrequency, int nPos);
    // Asks; a yes holds for the rest of the session, channels and guided test alike.
    bool AskLoudLevel();
    // A steady tone on one ear for a sound level meter, through the same engine;
    // a running presentation ends first. False, with a message, when the tone
    // policy forbids it or the question is answered no.
    bool PlaySteadyTone(int nFrequency, int nEar, double dDbfs);
    void StopSteadyTone();
    // Opens the calibration window, beside the results window.
    void OpenCalibration();

    char m_szCurrentDir[MAX_PATH];
    SetupData m_setup;
    std::int32_t m_nActiveEar;
    std::int32_t m_nActiveBand;
    std::int32_t m_nTimerID;
    std::int32_t m_nMode;
    char m_szDataDir[MAX_PATH];
    CConfigControl* m_pConfig;
    CStereoSynthesis* m_pSynth;
    ChannelEntry m_channels[CHANNEL_COUNT];
    QIcon m_hIcon;
    QSlider* m_sliders[CHANNEL_COUNT];
    QPushButton* m_autoButtons[CHANNEL_COUNT];
    QPushButton* m_manualButtons[CHANNEL_COUNT];
    QComboBox* m_cmbDirection;
    // Ticks of the running presentation so far.
    std::int32_t m_nPresentationTicks;
    // Told of every presentation that ends, after its stop sequence.
    std::function<void(const PresentationEnd&)> m_onPresentationEnd;
    // The current session's results and their window, once opened.
    CResultsKeeper* m_pResults;
    CResultsDlg* m_pResultsDlg;
    // From the command line, set before the window runs.
    StartOptions m_startOptions;
    CGuidedDlg* m_pGuidedDlg;
    // The room's microphone for the guided test; none in tests of the window alone.
    CMicrophone* m_pMicrophone = nullptr;
    // Looks up the output, its volume and the calibration profile off the window thread.
    CProfileFinder* m_pFinder;
    // Asks whether a loud tone may play; a test puts its own answer here.
    std::function<bool()> m_askLoudLevel;
    // What every tone may do under the current session's profile; asked by the
    // channels, the guided test and the calibration tones.
    CTonePolicy* m_pPolicy;
    // The steady tone playing, by its frequency and level.
    struct SteadyTone {
        int nFrequency;
        double dDbfs;
    };
    std::optional<SteadyTone> m_steadyTone;
    CCalibrationDlg* m_pCalibrationDlg;
    // While a guided test is under way, this window's keys go to the guided window.
    CKeyRedirect* m_pKeyRedirect;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void ConnectHandlers();
    // Before a guided test's first tone: the channels fall silent, and results
    // already in the session are kept apart from the test's.
    void BeginGuidedTest();
    // A channel pressed during a guided test: one line at the button says why nothing plays.
    void SayGuidedTestUnderWay(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand);
    QWidget* QuestionParent();
    void Toggle(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand, EEnding ending);
    void StopAndReport(EEnding ending);
    // After the engine's stop: the bursts oscillator 0 played, oldest first.
    std::vector<PlayedBurst> PlayedBursts() const;
    double PlayedSeconds() const;
    void StartPresentation(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand,
                           UINT uPeriodMin);
    void AbandonStart(QSlider* pSlider, int nPosBefore);
    void HoldPresentationToPolicy();
    void HoldSteadyToneToPolicy();
    bool EndPresentationOn(HWAVEOUT hWaveOut);
    void RestoreCaption(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand);
    QPushButton* ModeButton(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand) const;
    COscillator* Oscillator0() const;
    void SetupChannels();
    void SetupDirection();
};

// The presentation timer's callback, on the timer's thread. It only posts the
// tick to the window: it must not touch the controller's state, allocate,
// block, or wait for the window thread (whose stop waits for this callback).
void OnPresentationTick(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

extern CVelmoraDlg* g_pMainDlg;
extern double g_dLevel;
extern double g_dLevelSent;
extern std::int32_t g_nTickCount;
