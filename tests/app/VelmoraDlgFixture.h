#pragma once
// The main window on an in-memory sound card, with timers that tick only when
// the test says so, a private settings folder and a recorder of message boxes.
#include <QCoreApplication>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "COscillator.h"
#include "CScopedWaveOutBackend.h"
#include "CStereoSynthesis.h"
#include "CTimerService.h"
#include "CVelmoraDlg.h"
#include "CVirtualWaveOut.h"
#include "MessageBox.h"

class VelmoraDlgFixture : public ::testing::Test {
protected:
    using Bytes = std::vector<unsigned char>;

    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_savedConfigHome = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
        // Results of the presentations go to a private folder too.
        const char* data = std::getenv("XDG_DATA_HOME");
        m_savedDataHome = data ? std::optional<std::string>(data) : std::nullopt;
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        SetMessageBoxPresenter([this](const std::string& text, UINT) { m_messages.push_back(text); });
        CTimerService::Instance().SetManual(true);
        // Every window here starts as the program does.
        g_dLevel = 0.0;
        g_dLevelSent = 0.0;
        g_nTickCount = 0;
    }

    void TearDown() override
    {
        m_pDlg.reset();
        CTimerService::Instance().SetManual(false);
        SetMessageBoxPresenter(nullptr);
        if (m_savedConfigHome)
            setenv("XDG_CONFIG_HOME", m_savedConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (m_savedDataHome)
            setenv("XDG_DATA_HOME", m_savedDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::filesystem::path SettingsPath() const { return m_root / "vlm" / "setup_vlm.ini"; }

    void WriteSettings(const Bytes& bytes) const
    {
        std::filesystem::create_directories(SettingsPath().parent_path());
        std::ofstream out(SettingsPath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Bytes ReadSettings() const
    {
        std::ifstream in(SettingsPath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    CVelmoraDlg& OpenWindow()
    {
        m_pDlg.reset(); // one window, and one device, at a time
        m_pDlg = std::make_unique<CVelmoraDlg>();
        m_pDlg->Create();
        m_pDlg->show();
        return *m_pDlg;
    }

    // One tick of the running presentation's timer, carried out as the program does.
    void Tick()
    {
        ASSERT_TRUE(CTimerService::Instance().FireManualTimer(static_cast<UINT>(m_pDlg->m_nTimerID)));
        m_pDlg->DispatchPostedMessages();
    }

    // A tick when its frame is due on a card that plays by the clock
    // (m_card.StartRealTime()), so the presentation plays what its ticks ask for.
    void TickOnTime()
    {
        CStereoSynthesis& engine = *m_pDlg->m_pSynth;
        const std::uint64_t nDue = engine.TickFrame(m_pDlg->m_nPresentationTicks + 1) - engine.m_nLatency;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_card.Position() < nDue && std::chrono::steady_clock::now() < deadline) {
            m_pDlg->DispatchPostedMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Tick();
    }

    COscillator& Oscillator() const { return *m_pDlg->m_pSynth->m_arOscillators[0]; }
    // The gate the ticks have set, whether or not the render thread has reached its frame.
    bool Gate() const { return m_pDlg->m_pSynth->CommandedGate(&Oscillator()) != FALSE; }
    int Row(int nEar, int nBand) const { return nEar * BAND_COUNT + nBand; }
    QSlider* Slider(int nEar, int nBand) const { return m_pDlg->m_sliders[Row(nEar, nBand)]; }
    QPushButton* AutoButton(int nEar, int nBand) const { return m_pDlg->m_autoButtons[Row(nEar, nBand)]; }
    QPushButton* ManualButton(int nEar, int nBand) const { return m_pDlg->m_manualButtons[Row(nEar, nBand)]; }

    std::filesystem::path m_root;
    std::vector<std::string> m_messages;
    CVirtualWaveOut m_card;
    CScopedWaveOutBackend m_useCard{m_card};
    std::unique_ptr<CVelmoraDlg> m_pDlg;

private:
    std::optional<std::string> m_savedConfigHome;
    std::optional<std::string> m_savedDataHome;
};
