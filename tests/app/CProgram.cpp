#include "CProgram.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool IsReplaced(const std::string& entry)
{
    for (const char* name : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "QT_QPA_PLATFORM="}) {
        if (entry.rfind(name, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

std::string FindWindow(const std::string& name)
{
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        std::string id = RunCommand("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null | head -1");
        if (!id.empty())
            return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(milliseconds(50));
    }
    return {};
}

CProgram::CProgram(const std::filesystem::path& configHome, const std::filesystem::path& dataHome)
{
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        if (!IsReplaced(*p))
            env.emplace_back(*p);
    }
    env.push_back("XDG_CONFIG_HOME=" + configHome.string());
    env.push_back("XDG_DATA_HOME=" + dataHome.string());
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VELMORA_BINARY), nullptr};
    if (posix_spawn(&m_pid, VELMORA_BINARY, nullptr, nullptr, argv, envp.data()) != 0)
        m_pid = -1;
}

CProgram::~CProgram()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool CProgram::EndsWithin(milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}
