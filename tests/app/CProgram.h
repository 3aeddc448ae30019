#pragma once
// The real program, started on the test display with private settings and data
// folders, and the shell commands that drive it as a person would.
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>

std::string RunCommand(const std::string& command);

// The id of the first visible window whose name matches, waiting up to 15 s; empty if none.
std::string FindWindow(const std::string& name);

class CProgram {
public:
    CProgram(const std::filesystem::path& configHome, const std::filesystem::path& dataHome);
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    bool Started() const { return m_pid > 0; }
    // True when the program ended on its own, with status 0, within the time.
    bool EndsWithin(std::chrono::milliseconds limit);

private:
    pid_t m_pid = -1;
};
