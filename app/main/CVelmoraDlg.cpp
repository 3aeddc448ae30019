#include "CVelmoraDlg.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

#include "CAboutDlg.h"
#include "CCalibrationDlg.h"
#include "CConfigControl.h"
#include "CConfigDlg.h"
#include "CGuidedDlg.h"
#include "CHelpViewer.h"
#include "CKeyRedirect.h"
#include "CProfileFinder.h"
#include "CProfileStore.h"
#include "CResultsDlg.h"
#include "CResultsKeeper.h"
#include "COscillator.h"
#include "CStereoSynthesis.h"
#include "CSystemMenu.h"
#include "CTonePolicy.h"
#include "CWaveOut2.h"
#include "DataFolder.h"
#include "HelpFile.h"
#include "MessageBox.h"
#include "MMSystem.h"
#include "Resources.h"
#include "ServerNotResponding.h"

CVelmoraDlg* g_pMainDlg = nullptr;
double g_dLevel = 0.0;
double g_dLevelSent = 0.0;
std::int32_t g_nTickCount = 0;

namespace {

const QString kAutoCaption = QStringLiteral("自動");
const QString kManualCaption = QStringLiteral("手動");
const QString kStopCaption = QStringLiteral("停止");
const QString kLoudQuestion = QStringLiteral("80 dB HL を超える大きな音が鳴ることがあります。\n"
                                             "ヘッドホンの音量を確かめてから続けてください。続けますか?");

constexpr int kSliderMin = 0;
constexpr int kSliderMax = 100;

// Programmatic moves never reach OnHScroll: only the user's own moves notify.
void SetSliderPos(QSlider* pSlider, int nPos)
{
    const QSignalBlocker blocker(pSlider);
    pSlider->setValue(nPos);
}

// The slider position whose amplitude is dLevel.
int PositionOfLevel(double dLevel)
{
    return static_cast<int>(std::lround(100.0 * std::log10(dLevel * 1000.0) / 3.0));
}

// Why a tone stopped when the profile in force changed under it.
std::string PolicyStopText(EToneVerdict verdict, int nFrequency)
{
    if (verdict == EToneVerdict::NoOffset)
        return CTonePolicy::NoOffsetText(nFrequency);
    if (verdict == EToneVerdict::TooLoud)
        return "校正プロファイルが変わり、100 dB HL を超える音になるため止めました。";
    return "校正プロファイルが変わり、80 dB HL を超える音になるため止めました。";
}

UINT TimerPeriodMin()
{
    TIMECAPS caps{};
    timeGetDevCaps(&caps, sizeof(caps));
    return caps.wPeriodMin;
}

} // namespace

void OnPresentationTick(UINT uTimerID, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    // Every value a tick touches belongs to the window thread, so the tick's
    // work runs there; this thread only hands it over.
    PostMessage(g_pMainDlg, WM_PRESENTATION_TICK, uTimerID, 0);
}

CVelmoraDlg::CVelmoraDlg(QWidget* parent)
    : CDialog(*FindDialogTemplate(IDD_VELMORA_DIALOG), parent),
      m_szCurrentDir{},
      m_setup{},
      m_nActiveEar(MODE_NONE),
      m_nActiveBand(MODE_NONE),
      m_nTimerID(0),
      m_nMode(MODE_NONE),
      m_szDataDir{},
      m_pConfig(nullptr),
      m_pSynth(nullptr),
      m_channels{},
      m_hIcon(LoadResourceIcon(IDR_MAINFRAME)),
      m_sliders{},
      m_autoButtons{},
      m_manualButtons{},
      m_cmbDirection(nullptr),
      m_nPresentationTicks(0),
      m_pResults(nullptr),
      m_pResultsDlg(nullptr),
      m_pGuidedDlg(nullptr),
      m_pFinder(nullptr),
      m_askLoudLevel([this] {
          return QMessageBox::warning(QuestionParent(), QStringLiteral("大きな音"), kLoudQuestion,
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
      }),
      m_pPolicy(nullptr),
      m_pCalibrationDlg(nullptr),
      m_pKeyRedirect(nullptr)
{
    ConnectHandlers();
}

CVelmoraDlg::~CVelmoraDlg()
{
    // A window that never ran modally still stops, saves and releases everything.
    DestroyWindow();
    if (g_pMainDlg == this)
        g_pMainDlg = nullptr;
}

void CVelmoraDlg::ConnectHandlers()
{
    for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow) {
        const int nEar = nRow / BAND_COUNT;
        const int nBand = nRow % BAND_COUNT;
        const ChannelControlIds& ids = CHANNEL_CONTROL_IDS[nRow];
        auto* autoButton = qobject_cast<QPushButton*>(GetDlgItem(ids.nAutoButton));
        connect(autoButton, &QPushButton::clicked, this, [this, nEar, nBand] { ToggleAuto(nEar, nBand); });
        auto* manualButton = qobject_cast<QPushButton*>(GetDlgItem(ids.nManualButton));
        connect(manualButton, &QPushButton::clicked, this,
                [this, nEar, nBand] { ToggleManual(nEar, nBand); });
        auto* slider = qobject_cast<QSlider*>(GetDlgItem(ids.nSlider));
        connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider](int nAction) {
            // The action has moved the thumb but not yet the value, which is what
            // the handler reads; commit it first, as the original control does.
            SetSliderPos(slider, slider->sliderPosition());
            OnHScroll(static_cast<UINT>(nAction), static_cast<UINT>(slider->value()), slider);
        });
    }
    connect(qobject_cast<QComboBox*>(GetDlgItem(IDC_DIRECTION)), &QComboBox::activated, this,
            [this] { OnCbnSelchangeDirection(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_SETTINGS)), &QPushButton::clicked, this,
            [this] { OnBnClickedSettings(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_HELP_BUTTON)), &QPushButton::clicked, this,
            [this] { OnBnClickedHelp(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_RESULTS)), &QPushButton::clicked, this,
            [this] { OnBnClickedResults(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_GUIDED_TEST)), &QPushButton::clicked, this,
            [this] { OpenGuidedTest(); });
}

void CVelmoraDlg::DoDataExchange()
{
    CDialog::DoDataExchange();
    for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow)
        DDX_Control(CHANNEL_CONTROL_IDS[nRow].nSlider, m_sliders[nRow]);
    for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow)
        DDX_Control(CHANNEL_CONTROL_IDS[nRow].nAutoButton, m_autoButtons[nRow]);
    for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow)
        DDX_Control(CHANNEL_CONTROL_IDS[nRow].nManualButton, m_manualButtons[nRow]);
    DDX_Control(IDC_DIRECTION, m_cmbDirection);
}

BOOL CVelmoraDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* pSysMenu = new CSystemMenu(this, [this](UINT nID, LPARAM lParam) { OnSysCommand(nID, lParam); });
    const QString strAboutMenu = QString::fromStdString(LoadResourceString(IDS_ABOUTBOX));
    if (!strAboutMenu.isEmpty()) {
        pSysMenu->AppendSeparator();
        pSysMenu->AppendItem(IDM_ABOUTBOX, strAboutMenu);
    }
    setWindowIcon(m_hIcon);
    if (getcwd(m_szCurrentDir, sizeof(m_szCurrentDir)) == nullptr)
        m_szCurrentDir[0] = '\0';
    g_pMainDlg = this;
    m_nActiveEar = MODE_NONE;
    m_nActiveBand = MODE_NONE;
    m_nMode = MODE_NONE;
    GetDataFolder(m_szDataDir);
    char szPath[MAX_PATH];
    std::memcpy(szPath, m_szDataDir, sizeof(szPath));
    AppendPathName(szPath, "setup_vlm.ini");
    const SetupData defaults = {44100, 500, 1};
    m_pConfig = new CConfigControl(szPath, &m_setup, &defaults);
    CreateEngine();
    m_pResults = new CResultsKeeper(m_setup.nSampleRate, m_setup.nInterval, CSessionStore::DefaultFolder());
    m_pPolicy = new CTonePolicy(m_pResults->m_session.m_info);
    m_onPresentationEnd = [this](const PresentationEnd& end) {
        if (m_pResults != nullptr)
            m_pResults->OnPresentationEnd(end, m_setup.nInterval);
    };
    char szPicks[MAX_PATH];
    std::memcpy(szPicks, m_szDataDir, sizeof(szPicks));
    AppendPathName(szPicks, "profile_picks.json");
    m_pFinder = new CProfileFinder(CProfileStore::DefaultFolder(), szPicks, [this](const FoundProfile& found) {
        m_pResults->ApplyFound(found);
        ApplyLevelCap();
        if (found.bPickNotSaved)
            AfxMessageBox("選んだ校正プロファイルを保存できませんでした。"
                          "次に起動したときは最も新しいプロファイルが使われます。");
        if (m_pGuidedDlg != nullptr)
            m_pGuidedDlg->OnProfileFound();
    });
    m_pResults->m_onNewSession = [this] {
        ApplyLevelCap();
        m_pFinder->Find();
    };
    m_pFinder->Find();
    SetupChannels();
    SetupDirection();
    QMetaObject::invokeMethod(this, [this] { ActOnStartOptions(); }, Qt::QueuedConnection);
    return TRUE;
}

void CVelmoraDlg::SetupChannels()
{
    for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow) {
        m_sliders[nRow]->setRange(kSliderMin, kSliderMax);
        SetSliderPos(m_sliders[nRow], kSliderMin);
        m_channels[nRow] = {BAND_FREQUENCIES[nRow % BAND_COUNT], m_sliders[nRow], m_autoButtons[nRow],
                            m_manualButtons[nRow]};
    }
}

void CVelmoraDlg::SetupDirection()
{
    const QSignalBlocker blocker(m_cmbDirection);
    m_cmbDirection->addItem(QStringLiteral("増加"));
    m_cmbDirection->addItem(QStringLiteral("減少"));
    m_cmbDirection->setCurrentIndex(m_setup.nStep == 1 ? 0 : 1);
}

void CVelmoraDlg::CreateEngine()
{
    m_pSynth = new CStereoSynthesis(this, m_setup.nSampleRate);
    m_pSynth->AddOscillator();
    COscillator* pOscillator = Oscillator0();
    if (pOscillator != nullptr) {
        pOscillator->m_nWaveform = 0;
        pOscillator->m_dAmplitude = 1.0;
    }
    m_pSynth->m_dGain = 1.0;
    if (pOscillator != nullptr) {
        pOscillator->m_dFrequency = 880.0;
        pOscillator->SetGate(TRUE);
    }
}

COscillator* CVelmoraDlg::Oscillator0() const
{
    if (m_pSynth == nullptr || m_pSynth->m_arOscillators.empty())
        return nullptr;
    return m_pSynth->m_arOscillators[0];
}

LRESULT CVelmoraDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRESENTATION_TICK)
        PresentationTick(static_cast<UINT>(wParam));
    if (message == MM_WOM_LOST)
        OnDeviceLost(reinterpret_cast<HWAVEOUT>(wParam));
    if (message == MM_WOM_STUCK)
        OnServerNotResponding(reinterpret_cast<HWAVEOUT>(wParam));
    if (message == MM_WOM_DONE && m_pSynth != nullptr && m_pSynth->m_bRunning)
        m_pSynth->m_pWaveOut->RequeueBuffer(reinterpret_cast<WAVEHDR*>(lParam));
    return CDialog::WindowProc(message, wParam, lParam);
}

void CVelmoraDlg::paintEvent(QPaintEvent* pEvent)
{
    OnPaint(pEvent);
}

void CVelmoraDlg::OnPaint(QPaintEvent* pEvent)
{
    if (!isMinimized()) {
        CDialog::paintEvent(pEvent);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int nIconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    const QRect client = rect();
    painter.drawPixmap((client.width() - nIconSize + 1) / 2, (client.height() - nIconSize + 1) / 2,
                       m_hIcon.pixmap(nIconSize, nIconSize));
}

QIcon CVelmoraDlg::OnQueryDragIcon() const
{
    return m_hIcon;
}

void CVelmoraDlg::OnBnClickedSettings()
{
    CConfigDlg dlg;
    dlg.m_pSetup = &m_setup;
    dlg.DoModal();
}

void CVelmoraDlg::OnBnClickedHelp()
{
    char szPath[MAX_PATH];
    if (!FindHelpFile(m_szCurrentDir, szPath)) {
        AfxMessageBox("ヘルプファイル (Velmora.chm) が見つかりません。ヴェルモラをインストールし直してください。");
        return;
    }
    HtmlHelpA(this, szPath, HH_DISPLAY_TOPIC, reinterpret_cast<DWORD_PTR>("index.htm"));
}

void CVelmoraDlg::OnBnClickedResults()
{
    if (m_pResultsDlg == nullptr) {
        m_pResultsDlg = new CResultsDlg(m_pResults, [this] { return m_setup.nInterval; }, this);
        m_pResultsDlg->m_onGuidedTest = [this] { OpenGuidedTest(); };
        m_pResultsDlg->m_openCalibration = [this] { OpenCalibration(); };
        m_pResultsDlg->m_pickProfile = [this](const ProfileKey& picked) {
            m_pFinder->Find(picked);
            ApplyLevelCap();
        };
    }
    m_pResultsDlg->show();
    m_pResultsDlg->raise();
    m_pResultsDlg->activateWindow();
}

void CVelmoraDlg::ActOnStartOptions()
{
    if (m_startOptions.bResults)
        OnBnClickedResults();
    // Last, so that the guided window is the one that has the focus.
    if (m_startOptions.bGuided)
        OpenGuidedTest();
}

void CVelmoraDlg::OpenGuidedTest()
{
    if (m_pGuidedDlg == nullptr) {
        m_pGuidedDlg = new CGuidedDlg(m_pSynth, m_pResults, m_pPolicy, [this] { m_pFinder->Find(); }, this);
        m_pGuidedDlg->m_askLoud = [this] { return AskLoudLevel(); };
        m_pGuidedDlg->m_pMicrophone = m_pMicrophone;
        m_pGuidedDlg->m_onBegin = [this] { BeginGuidedTest(); };
        m_pKeyRedirect = new CKeyRedirect(this, [this] { return IsGuidedTestRunning(); },
                                          [this] { return static_cast<QWidget*>(m_pGuidedDlg); });
    }
    m_pGuidedDlg->PrepareNewTest();
    m_pGuidedDlg->show();
    m_pGuidedDlg->raise();
    m_pGuidedDlg->activateWindow();
}

void CVelmoraDlg::BeginGuidedTest()
{
    if (m_nMode != MODE_NONE)
        Toggle(m_nMode, m_nActiveEar, m_nActiveBand, EEnding::Stopped);
    StopSteadyTone();
    // A guided test never replaces results silently: its first page said so.
    if (!m_pResults->m_session.m_results.empty())
        m_pResults->NewSession(m_setup.nInterval);
}

bool CVelmoraDlg::IsGuidedTestRunning() const
{
    return m_pGuidedDlg != nullptr && m_pGuidedDlg->IsTestUnderWay();
}

void CVelmoraDlg::SayGuidedTestUnderWay(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand)
{
    QPushButton* pButton = ModeButton(nMode, nEar, nBand);
    QToolTip::showText(pButton->mapToGlobal(QPoint(0, pButton->height())),
                       QStringLiteral("ガイド付き測定の最中は、チャンネルの音は鳴りません。"), pButton);
}

// During a guided test its window owns every question, so that closing one
// gives the keys back to it and not to this window's buttons.
QWidget* CVelmoraDlg::QuestionParent()
{
    if (IsGuidedTestRunning())
        return m_pGuidedDlg;
    return this;
}

void CVelmoraDlg::OpenCalibration()
{
    if (m_pCalibrationDlg == nullptr) {
        CCalibrationDlg::Sound sound{
            [this](int nFrequency, int nEar, double dDbfs) { return PlaySteadyTone(nFrequency, nEar, dDbfs); },
            [this] { StopSteadyTone(); }};
        m_pCalibrationDlg = new CCalibrationDlg(
            m_pResults, std::move(sound), [this](const ProfileKey& saved) { m_pFinder->Find(saved); }, this);
        m_pCalibrationDlg->m_pMicrophone = m_pMicrophone;
    }
    m_pCalibrationDlg->show();
    m_pCalibrationDlg->raise();
    m_pCalibrationDlg->activateWindow();
}

void CVelmoraDlg::OnSysCommand(UINT nID, LPARAM /*lParam*/)
{
    // The low four bits of a system command are the platform's own.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CSystemMenu::DefWindowSysCommand(this, nID);
    }
}

void CVelmoraDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // A presentation still running ends first, so that no tick, render thread
    // or device outlives the engine and the window.
    if (m_nMode != MODE_NONE)
        Toggle(m_nMode, m_nActiveEar, m_nActiveBand, EEnding::Stopped);
    // The guided test ends before the engine goes, keeping what it found.
    delete m_pKeyRedirect;
    m_pKeyRedirect = nullptr;
    delete m_pGuidedDlg;
    m_pGuidedDlg = nullptr;
    StopSteadyTone();
    delete m_pCalibrationDlg;
    m_pCalibrationDlg = nullptr;
    // That stop reported the last result; the keeper writes it before it goes.
    delete m_pFinder;
    m_pFinder = nullptr;
    delete m_pResultsDlg;
    m_pResultsDlg = nullptr;
    delete m_pPolicy;
    m_pPolicy = nullptr;
    delete m_pResults;
    m_pResults = nullptr;
    delete m_pConfig;
    m_pConfig = nullptr;
    delete m_pSynth;
    m_pSynth = nullptr;
}

void CVelmoraDlg::done(int nResult)
{
    // Once the last window is gone the application quits, and a box opened
    // after that would close at once, unseen.
    DestroyWindow();
    CDialog::done(nResult);
}

double CVelmoraDlg::LevelOf(int nPos)
{
    return std::pow(1000.0, nPos / 100.0) / 1000.0;
}

bool CVelmoraDlg::PlaySteadyTone(int nFrequency, int nEar, double dDbfs)
{
    if (IsGuidedTestRunning()) {
        AfxMessageBox("ガイド付き測定の最中は校正音を鳴らせません。");
        return false;
    }
    if (m_nMode != MODE_NONE) {
        RestoreCaption(m_nMode, m_nActiveEar, m_nActiveBand);
        StopAndReport(EEnding::Stopped);
        m_nActiveEar = m_nActiveBand = m_nMode = MODE_NONE;
    }
    StopSteadyTone();
    // The meter must measure the level the offsets are computed for, not a capped one.
    switch (m_pPolicy->Check(nFrequency, dDbfs)) {
    case EToneVerdict::Play:
        break;
    case EToneVerdict::Ask:
        if (!AskLoudLevel())
            return false;
        break;
    case EToneVerdict::TooLoud:
        AfxMessageBox("この音量では校正音が 100 dB HL を超えます。音量を下げてから校正してください。");
        return false;
    case EToneVerdict::NoOffset:
        AfxMessageBox(CTonePolicy::NoOffsetText(nFrequency).c_str());
        return false;
    }
    COscillator* pOscillator = Oscillator0();
    if (pOscillator == nullptr)
        return false;
    pOscillator->m_dAmplitude = std::pow(10.0, dDbfs / 20.0);
    pOscillator->m_dFrequency = static_cast<double>(nFrequency);
    pOscillator->SetGate(TRUE);
    m_pSynth->m_bLeftChannel = nEar == EAR_LEFT ? 1 : 0;
    m_pSynth->m_bRightChannel = nEar == EAR_LEFT ? 0 : 1;
    // No ticks: the tone runs steadily until stopped.
    m_pSynth->m_nTickInterval = 0;
    m_pSynth->Start();
    m_steadyTone = SteadyTone{nFrequency, dDbfs};
    return true;
}

void CVelmoraDlg::StopSteadyTone()
{
    if (!m_steadyTone)
        return;
    m_steadyTone.reset();
    m_pSynth->Stop();
    if (m_pCalibrationDlg != nullptr)
        m_pCalibrationDlg->OnToneEnded();
}

// A channel whose frequency plays nothing keeps its whole slider: its press says why.
int CVelmoraDlg::TopPosition(int nFrequency) const
{
    int nPos = kSliderMax;
    while (nPos > kSliderMin &&
           m_pPolicy->Check(nFrequency, LevelDbfsOfPosition(nPos)) == EToneVerdict::TooLoud)
        --nPos;
    return nPos;
}

void CVelmoraDlg::ApplyLevelCap()
{
    for (const ChannelEntry& channel : m_channels) {
        const QSignalBlocker blocker(channel.pSlider);
        channel.pSlider->setMaximum(TopPosition(channel.nFrequency));
    }
    HoldPresentationToPolicy();
    HoldSteadyToneToPolicy();
}

// A profile that changes while a channel plays counts from its next tone: a
// manual level above the new cap comes down to it at the next level update (a
// sweep ends at its new top), and a presentation that the profile now forbids,
// or that would now need the question, stops before anything is asked.
void CVelmoraDlg::HoldPresentationToPolicy()
{
    if (m_nMode == MODE_NONE)
        return;
    const ChannelEntry& channel = m_channels[m_nActiveEar * BAND_COUNT + m_nActiveBand];
    if (m_nMode == MODE_MANUAL)
        g_dLevel = LevelOf(channel.pSlider->value());
    const int nLoudest = m_nMode == MODE_AUTO ? channel.pSlider->maximum() : channel.pSlider->value();
    const EToneVerdict verdict = m_pPolicy->Check(channel.nFrequency, LevelDbfsOfPosition(nLoudest));
    if (verdict == EToneVerdict::Play)
        return;
    Toggle(m_nMode, m_nActiveEar, m_nActiveBand, EEnding::Stopped);
    AfxMessageBox(PolicyStopText(verdict, channel.nFrequency).c_str());
}

// The meter's tone is never lowered, since the offsets are computed for its level: it stops.
void CVelmoraDlg::HoldSteadyToneToPolicy()
{
    if (!m_steadyTone)
        return;
    const SteadyTone tone = *m_steadyTone;
    const EToneVerdict verdict = m_pPolicy->Check(tone.nFrequency, tone.dDbfs);
    if (verdict == EToneVerdict::Play)
        return;
    StopSteadyTone();
    AfxMessageBox(PolicyStopText(verdict, tone.nFrequency).c_str());
}

bool CVelmoraDlg::ConfirmLoudLevel(int nFrequency, int nPos)
{
    switch (m_pPolicy->Check(nFrequency, LevelDbfsOfPosition(nPos))) {
    case EToneVerdict::Play:
        return true;
    case EToneVerdict::Ask:
        return AskLoudLevel();
    case EToneVerdict::NoOffset:
        AfxMessageBox(CTonePolicy::NoOffsetText(nFrequency).c_str());
        return false;
    case EToneVerdict::TooLoud:
        break; // the slider's top stops below the cap
    }
    return false;
}

bool CVelmoraDlg::AskLoudLevel()
{
    if (!m_askLoudLevel())
        return false;
    m_pPolicy->Confirm();
    return true;
}

double CVelmoraDlg::LevelFromSlider()
{
    QSlider* pSlider = m_channels[m_nActiveEar * BAND_COUNT + m_nActiveBand].pSlider;
    int nPos = pSlider->value();
    if (m_nMode == MODE_AUTO) {
        nPos += m_setup.nStep;
        SetSliderPos(pSlider, nPos);
    }
    return LevelOf(nPos);
}

void CVelmoraDlg::ToggleManual(std::int32_t nEar, std::int32_t nBand)
{
    if (IsGuidedTestRunning()) {
        SayGuidedTestUnderWay(MODE_MANUAL, nEar, nBand);
        return;
    }
    Toggle(MODE_MANUAL, nEar, nBand, EEnding::Stopped);
}

void CVelmoraDlg::ToggleAuto(std::int32_t nEar, std::int32_t nBand)
{
    if (IsGuidedTestRunning()) {
        SayGuidedTestUnderWay(MODE_AUTO, nEar, nBand);
        return;
    }
    Toggle(MODE_AUTO, nEar, nBand, EEnding::Stopped);
}

// ending says how a running presentation that this toggle stops has ended.
void CVelmoraDlg::Toggle(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand, EEnding ending)
{
    const UINT uPeriodMin = TimerPeriodMin();
    const std::int32_t nOther = nMode == MODE_AUTO ? MODE_MANUAL : MODE_AUTO;
    if (m_nMode == nOther) {
        RestoreCaption(nOther, m_nActiveEar, m_nActiveBand);
        StopAndReport(ending);
        m_nActiveEar = m_nActiveBand = m_nMode = MODE_NONE;
    }
    if (m_nActiveEar == MODE_NONE) {
        StartPresentation(nMode, nEar, nBand, uPeriodMin);
        return;
    }
    const bool bSameRow = m_nActiveEar == nEar && m_nActiveBand == nBand;
    RestoreCaption(nMode, m_nActiveEar, m_nActiveBand);
    StopAndReport(ending);
    if (bSameRow) {
        m_nActiveEar = m_nActiveBand = m_nMode = MODE_NONE;
        return;
    }
    m_nActiveEar = m_nActiveBand = MODE_NONE;
    Toggle(nMode, nEar, nBand, EEnding::Stopped);
}

// The report comes after the stop sequence, so it cannot hold up the tone's end.
void CVelmoraDlg::StopAndReport(EEnding ending)
{
    const ChannelEntry& channel = m_channels[m_nActiveEar * BAND_COUNT + m_nActiveBand];
    PresentationEnd end{m_nActiveEar,         m_nActiveBand, channel.nFrequency,       m_nMode == MODE_AUTO,
                        m_setup.nStep,        channel.pSlider->value(), ending, 0.0, {},
                        channel.pSlider->maximum()};
    StopPresentation();
    // Read once the engine has stopped: the burst sounding then ends at the stop.
    end.dSeconds = PlayedSeconds();
    end.bursts = PlayedBursts();
    if (m_onPresentationEnd)
        m_onPresentationEnd(end);
}

std::vector<PlayedBurst> CVelmoraDlg::PlayedBursts() const
{
    const COscillator* pOscillator = Oscillator0();
    if (pOscillator == nullptr)
        return {};
    BurstReport bursts[CBurstLog::kCapacity];
    const int n = pOscillator->m_Bursts.Read(bursts);
    std::vector<PlayedBurst> played;
    for (int i = 0; i < n; ++i)
        played.push_back({bursts[i].dPeak, bursts[i].end == EBurstEnd::Gate, bursts[i].dAmplitude});
    return played;
}

double CVelmoraDlg::PlayedSeconds() const
{
    const auto nFrames = static_cast<std::int32_t>(m_pSynth->StopFrame() - m_pSynth->TickFrame(0));
    return std::max(nFrames, 0) / static_cast<double>(m_pSynth->m_nSampleRate);
}

void CVelmoraDlg::StartPresentation(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand,
                                    UINT uPeriodMin)
{
    StopSteadyTone();
    const ChannelEntry& channel = m_channels[nEar * BAND_COUNT + nBand];
    // A sweep may climb to the channel's top; a manual tone starts at its slider.
    const int nLoudest = nMode == MODE_AUTO ? channel.pSlider->maximum() : channel.pSlider->value();
    if (!ConfirmLoudLevel(channel.nFrequency, nLoudest))
        return;
    m_nMode = nMode;
    m_nActiveEar = nEar;
    m_nActiveBand = nBand;
    m_nPresentationTicks = 0;
    timeBeginPeriod(uPeriodMin);
    const int nPosBefore = channel.pSlider->value();
    if (nMode == MODE_AUTO)
        SetSliderPos(channel.pSlider, m_setup.nStep == 1 ? kSliderMin : kSliderMax);
    g_dLevel = LevelFromSlider();
    if (COscillator* pOscillator = Oscillator0()) {
        pOscillator->m_dAmplitude = g_dLevel;
        pOscillator->m_dFrequency = static_cast<double>(channel.nFrequency);
    }
    m_pSynth->m_bLeftChannel = nEar == 0 ? 1 : 0;
    m_pSynth->m_bRightChannel = nEar == 0 ? 0 : 1;
    m_pSynth->m_nTickInterval = m_setup.nInterval;
    m_pSynth->Start();
    m_nTimerID = static_cast<std::int32_t>(timeSetEvent(static_cast<UINT>(m_setup.nInterval), uPeriodMin,
                                                        OnPresentationTick,
                                                        reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC));
    if (m_nTimerID == 0) {
        AbandonStart(channel.pSlider, nPosBefore);
        return;
    }
    ModeButton(nMode, nEar, nBand)->setText(kStopCaption);
}

// Without its timer a presentation would never pulse, step or end: the tone
// stops at once and the channel is left as it was before the press.
void CVelmoraDlg::AbandonStart(QSlider* pSlider, int nPosBefore)
{
    StopPresentation();
    SetSliderPos(pSlider, nPosBefore);
    m_nActiveEar = m_nActiveBand = m_nMode = MODE_NONE;
    AfxMessageBox("タイマーを作成できなかったため、測定を開始できませんでした。");
}

void CVelmoraDlg::StopPresentation()
{
    // First of all: a tick of this timer still on its way (a message box's
    // nested event loop can deliver it during the next start) acts on nothing.
    const auto uTimerID = static_cast<UINT>(m_nTimerID);
    m_nTimerID = 0;
    timeKillEvent(uTimerID);
    timeEndPeriod(TimerPeriodMin());
    m_pSynth->Stop();
}

void CVelmoraDlg::RestoreCaption(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand)
{
    ModeButton(nMode, nEar, nBand)->setText(nMode == MODE_AUTO ? kAutoCaption : kManualCaption);
}

QPushButton* CVelmoraDlg::ModeButton(std::int32_t nMode, std::int32_t nEar, std::int32_t nBand) const
{
    const ChannelEntry& channel = m_channels[nEar * BAND_COUNT + nBand];
    return nMode == MODE_AUTO ? channel.pAutoButton : channel.pManualButton;
}

void CVelmoraDlg::PresentationTick(UINT uTimerID)
{
    if (m_nMode == MODE_NONE || uTimerID == 0 || uTimerID != static_cast<UINT>(m_nTimerID))
        return;
    const std::int32_t n = ++g_nTickCount;
    const std::int32_t k = ++m_nPresentationTicks;
    const int nTop = m_channels[m_nActiveEar * BAND_COUNT + m_nActiveBand].pSlider->maximum();
    if (m_nMode == MODE_AUTO && (g_dLevel > LevelOf(nTop) || g_dLevel < LevelOf(kSliderMin))) {
        const EEnding ending = g_dLevel > LevelOf(nTop) ? EEnding::AboveRange : EEnding::BelowRange;
        Toggle(MODE_AUTO, m_nActiveEar, m_nActiveBand, ending);
        return;
    }
    COscillator* pOscillator = Oscillator0();
    switch (n % 3) {
    case 0:
        if (pOscillator != nullptr)
            m_pSynth->SetGateAt(pOscillator, m_pSynth->TickFrame(k), TRUE);
        break;
    case 1:
        if (pOscillator != nullptr)
            m_pSynth->SetGateAt(pOscillator, m_pSynth->TickFrame(k), FALSE);
        break;
    default:
        if (m_nMode == MODE_AUTO)
            g_dLevel = LevelFromSlider();
        if (g_dLevel != g_dLevelSent && pOscillator != nullptr)
            pOscillator->m_dAmplitude = g_dLevel;
        g_dLevelSent = g_dLevel;
        break;
    }
    m_pSynth->EndTick(k);
}

// The sound output failed for good: the presentation ends as if the button
// had been pressed, and the person is told why the tone stopped.
void CVelmoraDlg::OnDeviceLost(HWAVEOUT hWaveOut)
{
    if (m_pGuidedDlg != nullptr && m_pGuidedDlg->IsHoldingSound()) {
        m_pGuidedDlg->OnDeviceLost();
        return;
    }
    if (EndPresentationOn(hWaveOut))
        AfxMessageBox("再生デバイスが使用できなくなりました。測定を中止しました。");
}

// The sound server stopped answering. Its notice may come from the very stop
// that met it, after the presentation has ended: the person is told either way.
void CVelmoraDlg::OnServerNotResponding(HWAVEOUT hWaveOut)
{
    if (m_pGuidedDlg != nullptr && m_pGuidedDlg->IsHoldingSound()) {
        m_pGuidedDlg->OnDeviceLost();
        return;
    }
    EndPresentationOn(hWaveOut);
    ServerNotResponding::Show();
}

// Ends the presentation as if the button had been pressed, when it plays on that device.
bool CVelmoraDlg::EndPresentationOn(HWAVEOUT hWaveOut)
{
    if (m_nMode == MODE_NONE || m_pSynth == nullptr || m_pSynth->m_pWaveOut == nullptr ||
        hWaveOut != m_pSynth->m_pWaveOut->m_hWaveOut)
        return false;
    RestoreCaption(m_nMode, m_nActiveEar, m_nActiveBand);
    StopPresentation();
    m_nActiveEar = m_nActiveBand = m_nMode = MODE_NONE;
    return true;
}

void CVelmoraDlg::OnHScroll(UINT, UINT, QAbstractSlider* pScrollBar)
{
    for (int nEar = 0; nEar < 2; ++nEar) {
        for (int nBand = 0; nBand < BAND_COUNT; ++nBand) {
            const ChannelEntry& channel = m_channels[nEar * BAND_COUNT + nBand];
            if (channel.pSlider != pScrollBar || nEar != m_nActiveEar || nBand != m_nActiveBand)
                continue;
            // Refused: the tone stays where it was.
            if (!ConfirmLoudLevel(channel.nFrequency, channel.pSlider->value()))
                SetSliderPos(channel.pSlider, PositionOfLevel(g_dLevel));
            g_dLevel = LevelFromSlider();
        }
    }
}

void CVelmoraDlg::OnCbnSelchangeDirection()
{
    m_setup.nStep = m_cmbDirection->currentIndex() == 0 ? 1 : -1;
}
