// The settings dialog of the real main window, heard through the test sound
// server: a new interval sets the cadence of the next presentation and is in
// the settings file after the window has gone.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "CConfigDlg.h"
#include "CMonitorCapture.h"
#include "CVelmoraDlg.h"
#include "SignalAnalysis.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLeft1000Hz = 3;

// Sets the interval in the open settings dialog as a user would, then OK.
void EnterIntervalWhenTheDialogOpens(const char* text)
{
    QTimer::singleShot(0, [text] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<CConfigDlg*>(widget);
            if (dlg == nullptr || !dlg->isVisible())
                continue;
            dlg->m_edit->selectAll();
            QTest::keyClicks(dlg->m_edit, text);
            QTest::mouseClick(dlg->GetDlgItem(IDOK), Qt::LeftButton);
        }
    });
}

// Starts of the tone bursts in ms. A dropout on a loaded machine can split a
// burst; a piece that starts within half a cycle of the last start belongs to it.
std::vector<double> ToneOnsetsMs(const std::vector<Burst>& bursts, int rate)
{
    std::vector<double> onsets;
    for (const Burst& burst : bursts) {
        const double ms = 1000.0 * static_cast<double>(burst.begin) / rate;
        if (onsets.empty() || ms - onsets.back() > 300.0)
            onsets.push_back(ms);
    }
    return onsets;
}

std::vector<unsigned char> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SettingsEndToEndTest, NewIntervalSetsTheNextPresentationsCadenceAndIsSaved)
{
    if (!CMonitorCapture::Available())
        GTEST_SKIP() << "VELMORA_TEST_SINK is not set";
    char pattern[] = "/tmp/velmora-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", root.c_str(), 1); // the presentation's result is saved there

    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    // An idle null sink works in 2 s blocks; let the monitor settle first.
    QTest::qWait(2000);
    {
        auto dlg = std::make_unique<CVelmoraDlg>();
        dlg->Create();
        dlg->show();
        ASSERT_EQ(dlg->m_setup.nSampleRate, capture.SampleRate()) << "the sink must not resample";

        EnterIntervalWhenTheDialogOpens("200");
        QTest::mouseClick(dlg->GetDlgItem(IDC_SETTINGS), Qt::LeftButton);
        ASSERT_EQ(dlg->m_setup.nInterval, 200);

        auto* manual = dlg->m_manualButtons[kLeft1000Hz];
        QTest::mouseClick(manual, Qt::LeftButton);
        ASSERT_EQ(manual->text(), QString("停止"));
        // Long enough for five cycles of 600 ms; the window's loop runs the ticks.
        QTest::qWait(3300);
        QTest::mouseClick(manual, Qt::LeftButton);
        QTest::qWait(300); // the sink's last frames reach the monitor
    }
    const std::vector<std::int16_t> samples = capture.Stop();
    const std::vector<unsigned char> file = ReadBytes(root / "vlm/setup_vlm.ini");
    fs::remove_all(root);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");

    const int rate = capture.SampleRate();
    EXPECT_TRUE(IsSilent(ChannelOf(samples, 1)));
    const std::vector<double> onsets = ToneOnsetsMs(FindBursts(ChannelOf(samples, 0), rate, -75.0), rate);
    // The first burst may start with the gate already open; the rest share one shape.
    ASSERT_GE(onsets.size(), 5u);
    for (std::size_t i = 2; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i] - onsets[i - 1], 600.0, 50.0) << "burst " << i;
    const double meanPeriod = (onsets.back() - onsets[1]) / static_cast<double>(onsets.size() - 2);
    EXPECT_NEAR(meanPeriod, 600.0, 10.0);
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 4, file.begin() + 8),
              (std::vector<unsigned char> {0xC8, 0x00, 0x00, 0x00}));
}

} // namespace
