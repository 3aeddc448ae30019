#include "GuidedRun.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "CGuidedDlg.h"
#include "CGuidedSetupPage.h"
#include "CProgram.h"
#include "SessionCsv.h"

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Press(const std::string& window, const std::string& key)
{
    RunCommand("xdotool windowfocus --sync " + window + " key " + key);
}

void React(std::mt19937& rng)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(250, 400)(rng)));
}

QPoint ScreeningChoice()
{
    CGuidedDlg probe(nullptr, nullptr, [] { return std::string(); });
    probe.m_pPages->setCurrentWidget(probe.m_pSetup);
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.show();
    const QAbstractButton* choice = probe.m_pSetup->m_pSets->button(static_cast<int>(EFrequencySet::Screening));
    // On its label: the button is as wide as its box, but only the circle and the label take a click.
    return choice->mapTo(&probe, QPoint(choice->sizeHint().width() / 2, choice->height() / 2));
}

std::size_t GuidedCount(const CResultSession& session)
{
    std::size_t nCount = 0;
    for (const ResultRecord& record : session.m_results)
        nCount += record.method == EMethod::Guided ? 1 : 0;
    return nCount;
}

std::string CompleteSession(const std::filesystem::path& folder, std::size_t nCount)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".csv")
            continue;
        const std::string text = ReadText(entry.path());
        const CsvReadResult read = SessionFromCsv(text);
        if (read.session && GuidedCount(*read.session) >= nCount)
            return text;
    }
    return {};
}

double HeaderNumber(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find("\n# " + name + ": ");
    if (at == std::string::npos)
        return std::nan("");
    std::string value = text.substr(at + name.size() + 5, text.find('\n', at + 1) - at - name.size() - 5);
    if (const std::size_t colon = value.find(':'); colon != std::string::npos)
        value = value.substr(colon + 1);
    return std::strtod(value.c_str(), nullptr);
}

SoundOutputState FullVolumeSink()
{
    const std::string sink = std::getenv("VELMORA_TEST_SINK");
    RunCommand("pactl set-sink-volume " + sink + " 100% && pactl set-sink-mute " + sink + " 0");
    return QuerySoundOutput();
}

std::filesystem::path ProgramRoot()
{
    char pattern[] = "/tmp/velmora-guided-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return {};
    const std::filesystem::path root = pattern;
    const char* rate = std::getenv("VELMORA_TEST_SINK_RATE");
    WriteSettings(root / "config", rate != nullptr ? std::atoi(rate) : 44100, 500);
    return root;
}

void WalkToScreening(CSinkListener& listener, const std::string& window, QPoint choice, std::mt19937& rng)
{
    Press(window, "Return");
    std::optional<CSinkListener::Tone> tone = listener.WaitForHeardTone(std::chrono::seconds(15));
    ASSERT_TRUE(tone) << "no tone on the volume set-up page";
    React(rng);
    Press(window, "Return");
    for (int i = 0; i < 2; ++i) {
        tone = listener.WaitForHeardTone(std::chrono::seconds(15));
        ASSERT_TRUE(tone) << "no tone in the ear check";
        React(rng);
        Press(window, tone->nEar == 0 ? "Left" : "Right");
    }
    RunCommand("xdotool mousemove --window " + window + " " + std::to_string(choice.x()) + " " +
               std::to_string(choice.y()) + " click 1");
    Press(window, "Return");
}

std::string AnswerUntilRecorded(CSinkListener& listener, const std::string& window,
                                const std::filesystem::path& folder, std::size_t nCount,
                                std::chrono::seconds limit, std::mt19937& rng)
{
    const auto started = std::chrono::steady_clock::now();
    std::string text;
    while ((text = CompleteSession(folder, nCount)).empty() && std::chrono::steady_clock::now() - started < limit) {
        if (listener.WaitForHeardTone(std::chrono::milliseconds(200))) {
            React(rng);
            Press(window, "space");
        }
    }
    return text;
}

const ResultRecord* GuidedRow(const CResultSession& session, int nEar, int nFrequency)
{
    const auto& results = session.m_results;
    const auto row = std::find_if(results.begin(), results.end(), [&](const ResultRecord& r) {
        return r.method == EMethod::Guided && r.nEar == nEar && r.nFrequency == nFrequency;
    });
    return row != results.end() ? &*row : nullptr;
}

void PrintTones(const std::vector<CSinkListener::Tone>& tones)
{
    std::printf("tones at the sink (ear Hz: peak dBFS, heard, from–to s):\n");
    for (const CSinkListener::Tone& tone : tones)
        std::printf(" %s%d:%.1f%s %.2f–%.2f\n", tone.nEar == 0 ? "L" : "R", tone.nFrequency, tone.dPeakDbfs,
                    tone.bHeard ? "+" : "-", tone.dBeginSeconds, tone.dEndSeconds);
    std::printf("\n");
}
