#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include "CQtMessageBox.h"
#include "Resources.h"
#include "VelmoraDlgFixture.h"

using VelmoraDlgStartupTest = VelmoraDlgFixture;

TEST_F(VelmoraDlgStartupTest, FirstRunUsesTheDefaultsAndWritesThemAtClose)
{
    CVelmoraDlg& dlg = OpenWindow();
    EXPECT_EQ(dlg.m_setup.nSampleRate, 44100);
    EXPECT_EQ(dlg.m_setup.nInterval, 500);
    EXPECT_EQ(dlg.m_setup.nStep, 1);
    EXPECT_EQ(dlg.m_cmbDirection->currentText(), QStringLiteral("増加"));
    EXPECT_EQ(dlg.m_pSynth->m_nSampleRate, 44100);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "written at close, not before";
    dlg.done(QDialog::Accepted);
    EXPECT_EQ(dlg.m_pConfig, nullptr);
    EXPECT_EQ(dlg.m_pSynth, nullptr);
    EXPECT_EQ(ReadSettings(), (Bytes{0x44, 0xAC, 0, 0, 0xF4, 0x01, 0, 0, 0x01, 0, 0, 0}));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(VelmoraDlgStartupTest, SettingsFileChoosesDirectionAndEngineRate)
{
    const Bytes kDamaged {0x22, 0x56, 0, 0, 0xF4, 0x01, 0, 0, 0x07, 0, 0, 0};
    struct Case {
        Bytes file;
        const char* direction;
        int nRate;
        Bytes saved;
    } const cases[] = {
        {{0x44, 0xAC, 0, 0, 0xF4, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "減少", 44100,
         {0x44, 0xAC, 0, 0, 0xF4, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0x80, 0xBB, 0, 0, 0xE8, 0x03, 0, 0, 0x01, 0, 0, 0}, "増加", 48000,
         {0x80, 0xBB, 0, 0, 0xE8, 0x03, 0, 0, 0x01, 0, 0, 0}},
        // 22050 Hz and a step of 7 are damage: both take their defaults.
        {kDamaged, "増加", 44100, {0x44, 0xAC, 0, 0, 0xF4, 0x01, 0, 0, 0x01, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction + std::to_string(c.nRate));
        WriteSettings(c.file);
        CVelmoraDlg& dlg = OpenWindow();
        EXPECT_EQ(dlg.m_cmbDirection->currentText(), QString::fromUtf8(c.direction));
        EXPECT_EQ(dlg.m_pSynth->m_nSampleRate, c.nRate);
        EXPECT_EQ(dlg.m_pSynth->m_wfx.nSamplesPerSec, static_cast<DWORD>(c.nRate));
        m_pDlg.reset();
        EXPECT_EQ(ReadSettings(), c.saved);
    }
}

TEST_F(VelmoraDlgStartupTest, BuildsTheChannelTableWithEverySliderAtZero)
{
    CVelmoraDlg& dlg = OpenWindow();
    for (int nRow = 0; nRow < CHANNEL_COUNT; ++nRow) {
        SCOPED_TRACE(nRow);
        const ChannelEntry& channel = dlg.m_channels[nRow];
        EXPECT_EQ(channel.nFrequency, BAND_FREQUENCIES[nRow % BAND_COUNT]);
        EXPECT_EQ(channel.pSlider, dlg.GetDlgItem(CHANNEL_CONTROL_IDS[nRow].nSlider));
        EXPECT_EQ(channel.pAutoButton, dlg.GetDlgItem(CHANNEL_CONTROL_IDS[nRow].nAutoButton));
        EXPECT_EQ(channel.pManualButton, dlg.GetDlgItem(CHANNEL_CONTROL_IDS[nRow].nManualButton));
        EXPECT_EQ(channel.pSlider->value(), 0);
        EXPECT_EQ(channel.pSlider->minimum(), 0);
        EXPECT_EQ(channel.pSlider->maximum(), 100);
        EXPECT_EQ(channel.pAutoButton->text(), QStringLiteral("自動"));
        EXPECT_EQ(channel.pManualButton->text(), QStringLiteral("手動"));
    }
    EXPECT_EQ(dlg.m_cmbDirection->count(), 2);
    EXPECT_EQ(dlg.m_cmbDirection->itemText(1), QStringLiteral("減少"));
    EXPECT_EQ(dlg.m_nMode, MODE_NONE);
    EXPECT_EQ(dlg.m_nActiveEar, MODE_NONE);
    EXPECT_EQ(dlg.m_nActiveBand, MODE_NONE);
    EXPECT_EQ(g_pMainDlg, &dlg);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(IDOK));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(dlg.OnQueryDragIcon().cacheKey(), dlg.m_hIcon.cacheKey());
}

TEST_F(VelmoraDlgStartupTest, EngineWaitsSilentlyWithItsOscillatorGatedOn)
{
    CVelmoraDlg& dlg = OpenWindow();
    ASSERT_EQ(dlg.m_pSynth->m_arOscillators.size(), 1u);
    EXPECT_FALSE(dlg.m_pSynth->m_bRunning);
    EXPECT_EQ(Oscillator().m_nWaveform, 0);
    EXPECT_EQ(Oscillator().m_dAmplitude, 1.0);
    EXPECT_EQ(Oscillator().m_dFrequency, 880.0);
    EXPECT_TRUE(Oscillator().m_bGate);
    EXPECT_EQ(dlg.m_pSynth->m_dGain, 1.0);
    EXPECT_FALSE(m_card.IsOpen());
}

TEST_F(VelmoraDlgStartupTest, EnterInTheSliderOrTheDirectionBoxEndsTheWindow)
{
    for (int nControl : {CHANNEL_CONTROL_IDS[0].nSlider, IDC_DIRECTION}) {
        SCOPED_TRACE(nControl);
        m_pDlg.reset();
        m_pDlg = std::make_unique<CVelmoraDlg>();
        CVelmoraDlg* pDlg = m_pDlg.get();
        QTimer::singleShot(0, pDlg, [pDlg, nControl] {
            QWidget* control = pDlg->GetDlgItem(nControl);
            control->setFocus();
            QTest::keyClick(control->focusProxy() ? control->focusProxy() : control, Qt::Key_Return);
        });
        EXPECT_EQ(pDlg->DoModal(), QDialog::Accepted);
        EXPECT_EQ(pDlg->m_pSynth, nullptr) << "the window was destroyed";
        m_pDlg.reset();
    }
}

TEST_F(VelmoraDlgStartupTest, ClosingDuringAPresentationStopsEverythingBeforeTheEngineGoes)
{
    CVelmoraDlg& dlg = OpenWindow();
    dlg.ToggleAuto(1, 4);
    ASSERT_TRUE(dlg.m_pSynth->m_bRunning);
    ASSERT_EQ(CTimerService::Instance().ActiveTimers(), 1u);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(CTimerService::Instance().ActiveTimers(), 0u);
    EXPECT_EQ(CTimerService::Instance().PeriodDepth(), 0);
    EXPECT_FALSE(m_card.IsOpen());
    EXPECT_EQ(dlg.m_nMode, MODE_NONE);
    EXPECT_EQ(dlg.m_pSynth, nullptr);
    EXPECT_EQ(dlg.m_pConfig, nullptr);
    EXPECT_EQ(ReadSettings().size(), 12u);
}

// Closed as by the title bar's close button, with a folder in the settings
// file's place: the real box (not the recorder) must show while the window is
// still there, and stay until the person confirms it.
TEST_F(VelmoraDlgStartupTest, AFailedSaveAtCloseShowsTheRealBoxWhileTheWindowIsThere)
{
    std::filesystem::create_directories(SettingsPath());
    CQtMessageBox::Install();
    CVelmoraDlg& dlg = OpenWindow();
    QString strSeen;
    bool bWindowShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        strSeen = box->text();
        bWindowShown = dlg.isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    dlg.close();
    poll.stop();
    EXPECT_TRUE(strSeen.startsWith("GENE01000007 ")) << strSeen.toStdString();
    EXPECT_TRUE(bWindowShown) << "the box came before the window went";
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_pConfig, nullptr);
}

namespace {

// True when every character of text has a real glyph (not the missing-glyph
// box) in the font that Qt actually draws it with, fallbacks included.
bool DrawsEveryGlyph(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int nGlyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
            ++nGlyphs;
        }
    }
    return nGlyphs >= text.size() - text.count(u' ');
}

} // namespace

TEST_F(VelmoraDlgStartupTest, JapaneseTextHasRealGlyphs)
{
    CVelmoraDlg& dlg = OpenWindow();
    ASSERT_FALSE(DrawsEveryGlyph(QString(QChar(0xE000)), dlg.font())) << "the check must see a missing glyph";
    std::vector<std::pair<QString, QFont>> texts = {{dlg.windowTitle(), dlg.font()},
                                                    {QStringLiteral("停止"), dlg.m_autoButtons[0]->font()}};
    for (QWidget* child : dlg.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child))
            texts.emplace_back(label->text(), label->font());
        else if (auto* button = qobject_cast<QPushButton*>(child))
            texts.emplace_back(button->text(), button->font());
        else if (auto* group = qobject_cast<QGroupBox*>(child))
            texts.emplace_back(group->title(), group->font());
    }
    for (int i = 0; i < dlg.m_cmbDirection->count(); ++i)
        texts.emplace_back(dlg.m_cmbDirection->itemText(i), dlg.m_cmbDirection->font());
    ASSERT_GE(texts.size(), 60u);
    for (const auto& [text, font] : texts)
        EXPECT_TRUE(DrawsEveryGlyph(text, font)) << text.toStdString();
}
