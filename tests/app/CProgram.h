#pragma once
// The built program, started as a process of its own with a private
// environment, for tests that drive it on the test display with xdotool.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class CProgram {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts the program (VELMORA_PROGRAM when set, else this build's) with this environment on top of the test's own (a
    // variable given here replaces the test's) and these arguments; QT_QPA_PLATFORM is dropped.
    explicit CProgram(const Environment& overrides, const std::vector<std::string>& arguments = {});
    // Kills the program if it still runs.
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // True when the program ended on its own, with status 0, within the time.
    bool EndsWithin(std::chrono::milliseconds limit);
    // The stack of every thread of the running program, from gdb; empty without gdb.
    std::string Stacks() const;

private:
    pid_t m_pid = -1;
};

// Standard output of a shell command.
std::string RunCommand(const std::string& command);
// The id of the first visible window whose name matches (the program's main
// window unless told), waiting up to 15 s for it; empty if none.
std::string FindWindow(const std::string& name = "ヴェルモラ");
// The program's settings file in configHome, as the program writes it: rate,
// interval and direction, little-endian 32-bit integers.
void WriteSettings(const std::filesystem::path& configHome, std::int32_t nRate, std::int32_t nInterval);
