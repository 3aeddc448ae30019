// The real program on the test display and sound server with a calibration
// profile for the server's sink at its current volume: a manual result lands in
// the session file with its hearing level, level_dbfs + offset. Beside it lie a
// profile and a picks file nested 120 000 deep, which once overflowed the stack
// at every start: the program starts, never uses them and goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "CDialog.h"
#include "CMonitorCapture.h"
#include "CProfileStore.h"
#include "CProgram.h"
#include "Resources.h"
#include "SoundOutputState.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRight1000Hz = 13;
constexpr double kOffset1000 = 72.5;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The session file once it holds a row starting with prefix; empty after 10 s.
std::string SessionWith(const std::filesystem::path& folder, const std::string& prefix)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string text = entry.path().extension() == ".csv" ? ReadText(entry.path()) : std::string();
            if (text.find("\n" + prefix) != std::string::npos)
                return text;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return {};
}

std::string Click(const std::string& window, QPoint point)
{
    return "xdotool mousemove --window " + window + " " + std::to_string(point.x()) + " " +
           std::to_string(point.y()) + " click 1";
}

} // namespace

TEST(CalibrationEndToEndTest, ManualResultIsSavedWithItsHearingLevel)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !CMonitorCapture::Available())
        GTEST_SKIP() << "needs DISPLAY and VELMORA_TEST_SINK";
    const SoundOutputState output = QuerySoundOutput();
    ASSERT_GE(output.nVolumePercent, 0) << "the test server reports its sink's volume";
    char pattern[] = "/tmp/velmora-calibration-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const char* rate = std::getenv("VELMORA_TEST_SINK_RATE");
    WriteSettings(root / "config", rate != nullptr ? std::atoi(rate) : 44100, 200);
    CalibrationProfile profile;
    profile.name = "テスト校正";
    profile.soundOutput = output.sName;
    profile.nVolumePercent = output.nVolumePercent;
    profile.createdAt = "2026-12-01T10:00:00+09:00";
    profile.offsets = {{1000, kOffset1000}};
    const CProfileStore store(root / "data" / "vlm" / "profiles");
    ASSERT_TRUE(store.Save(profile, store.NewPathFor(profile.name)));
    const std::string deep = std::string(120000, '[') + std::string(120000, ']');
    CalibrationProfile deepProfile = profile;
    deepProfile.name = "深い";
    deepProfile.createdAt = "2026-12-24T10:00:00+09:00"; // newer: it would win if it were read
    std::string deepText = ProfileToJson(deepProfile);
    deepText.replace(deepText.rfind('}'), 1, ", \"x\": " + deep + "}");
    std::ofstream(store.m_folder / "deep.json") << deepText;
    std::filesystem::create_directories(root / "config" / "vlm");
    std::ofstream(root / "config" / "vlm" / "profile_picks.json") << "{\"picks\": " + deep + "}";

    // An idle null sink plays in 2 s blocks and would hold the first burst
    // back past the stop; a reader of its monitor keeps it in real time.
    CMonitorCapture capture;
    ASSERT_TRUE(capture.Start());
    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const QRect manualRect = probe.GetDlgItem(CHANNEL_CONTROL_IDS[kRight1000Hz].nManualButton)->geometry();
    CProgram program({{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}});
    ASSERT_TRUE(program.Started());
    const std::string window = FindWindow("ヴェルモラ");
    ASSERT_FALSE(window.empty());
    // The slider's bottom, −60 dBFS, well over the second a result needs, however slowly it starts.
    RunCommand(Click(window, manualRect.center()));
    std::this_thread::sleep_for(milliseconds(2500));
    RunCommand(Click(window, manualRect.center()));

    const std::string text = SessionWith(root / "data" / "vlm" / "results", "right,1000,");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("\n# profile: テスト校正\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# profile_method: spl\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# volume_percent: " + std::to_string(output.nVolumePercent) + "\n"), std::string::npos)
        << text;
    const std::size_t at = text.find("\nright,1000,");
    const std::string row = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    EXPECT_EQ(row.substr(0, row.find(",manual")), "right,1000,-60.0,0.0") << row;
    EXPECT_EQ(row.substr(row.rfind(',') + 1), "12.5") << "−60.0 + 72.5: " << row;

    RunCommand("xdotool windowfocus --sync " + window + " key Escape");
    EXPECT_TRUE(program.EndsWithin(milliseconds(3000)));
    capture.Stop();
    std::filesystem::remove_all(root);
}
