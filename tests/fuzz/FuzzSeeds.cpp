// Writes each fuzz target's seed corpus with the program's own writers, and the
// inputs too large to keep in the tree that once crashed the program:
//   velmora_fuzz_seeds FOLDER  →  FOLDER/<target>/…
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CConfigControl.h"
#include "CProfilePicks.h"
#include "CalibrationProfile.h"
#include "MessageBox.h"
#include "SessionCsv.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

CResultSession Session(bool bGuided, bool bProfile)
{
    constexpr std::time_t kStart = 1797415200; // 2026-12-16T10:00:00Z
    SessionInfo info{kStart, 48000, 500, "Built-in Audio Analog Stereo", 40, false};
    if (bProfile)
        info.profile = SessionProfile{"ヘッドホン A", "spl", "2026-12-01T10:00:00+09:00", {{1000, 67.5}}};
    CResultSession session(info);
    session.Record({EAR_RIGHT, 1000, -42.6, EMethod::Manual, EFlag::Ok, kStart + 61, -42.0});
    session.Record({EAR_LEFT, 125, -60.0, EMethod::AutoDown, EFlag::BelowRange, kStart + 62});
    ResultRecord loud{EAR_LEFT, 4000, 0.0, bGuided ? EMethod::Guided : EMethod::AutoUp, EFlag::AboveRange, kStart + 63};
    if (bGuided) {
        loud.bMaskingNeeded = true;
        loud.maskingDbfs = -35.0;
    }
    session.Record(loud);
    if (bGuided) {
        GuidedFigures guided;
        guided.nFalseAlarms = 1;
        guided.nCatchTrials = 4;
        guided.dMedianResponseMs = 420.0;
        guided.retest = std::pair{EAR_RIGHT, 5.0};
        guided.counts[{EAR_LEFT, 4000}] = {3, 2};
        guided.counts[{EAR_LEFT, 4000}].noise = ThresholdNoise{-72.4, 3.1, 38.2, 1};
        guided.bNoiseWatched = true;
        session.m_guided = guided;
    }
    return session;
}

CalibrationProfile Profile(ECalibrationMethod method, const std::string& output)
{
    CalibrationProfile profile;
    profile.name = "ヘッドホン A";
    profile.soundOutput = output;
    profile.nVolumePercent = 40;
    profile.method = method;
    profile.createdAt = "2026-12-20T10:15:00+09:00";
    profile.offsets = {{125, 95.0}, {1000, 67.5}, {6000, 80.0}, {16000, 98.0}};
    if (method == ECalibrationMethod::Biological)
        profile.listeners = {{{1000, -67.5}}};
    else
        profile.bEstimatedFrom1000 = true;
    profile.unknownKeys = {{"earphone_model", "HD 280"}};
    profile.microphone = MicrophoneCalibration{"Built-in Audio Analog Stereo マイク", 121.5};
    return profile;
}

// A profile whose unknown key holds arrays 150 000 deep: it overflowed the stack.
std::string DeepProfile()
{
    return R"({"format":1,"name":"a","sound_output":"b","volume_percent":40,"method":"spl",)"
           R"("created_at":"2026-12-20T10:15:00+09:00","offsets_db":{"1000":67.5},"x":)" +
           std::string(150000, '[') + std::string(150000, ']') + "}";
}

void WriteSessions(const fs::path& folder)
{
    Write(folder / "plain.csv", SessionToCsv(Session(false, false)));
    Write(folder / "guided.csv", SessionToCsv(Session(true, false)));
    Write(folder / "profile.csv", SessionToCsv(Session(false, true)));
}

void WriteProfiles(const fs::path& folder)
{
    Write(folder / "spl.json", ProfileToJson(Profile(ECalibrationMethod::Spl, "Built-in Audio")));
    Write(folder / "biological.json", ProfileToJson(Profile(ECalibrationMethod::Biological, "Caf\xe9 Audio")));
    Write(folder / "deep.json", DeepProfile());
}

void WritePicks(const fs::path& folder)
{
    const CProfilePicks picks(folder / "picks.json");
    picks.SetPick("Built-in Audio Analog Stereo", {"ヘッドホン A", "2026-12-20T10:15:00+09:00"});
    picks.SetPick("Caf\xe9 Audio", {"B", ""});
    Write(folder / "deep.json", "{\"picks\":" + std::string(150000, '[') + std::string(150000, ']') + "}");
}

void WriteSettings(const fs::path& folder)
{
    fs::create_directories(folder);
    SetMessageBoxPresenter([](const std::string&, UINT) {});
    const SetupData defaults = {44100, 500, 1};
    for (const SetupData& data : {SetupData{48000, 1000, -1}, SetupData{44100, 100, 1}}) {
        // Saved by the control as it goes.
        SetupData setup{};
        const CConfigControl control((folder / ("settings-" + std::to_string(data.nInterval))).c_str(), &setup,
                                     &defaults);
        setup = data;
    }
}

void WriteCommandLines(const fs::path& folder)
{
    Write(folder / "guided", std::string("--guided\0--results", 18));
    Write(folder / "help", "--help");
    Write(folder / "version", "--version");
    Write(folder / "unknown", std::string("-abc\0--guided=1", 15));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_fuzz_seeds FOLDER HELP_FILE\n");
        return 2;
    }
    const fs::path folder = argv[1];
    WriteSessions(folder / "session_csv");
    WriteProfiles(folder / "profile");
    WritePicks(folder / "profile_picks");
    WriteSettings(folder / "settings");
    WriteCommandLines(folder / "command_line");
    fs::create_directories(folder / "help_file");
    fs::copy_file(argv[2], folder / "help_file" / "Velmora.chm", fs::copy_options::overwrite_existing);
    return 0;
}
