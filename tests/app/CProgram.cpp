#include "CProgram.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool Overridden(const std::string& entry, const CProgram::Environment& overrides)
{
    if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
        return true;
    for (const auto& [name, value] : overrides) {
        if (entry.rfind(name + "=", 0) == 0)
            return true;
    }
    return false;
}

// The null-terminated array execve wants; the strings must outlive it.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

CProgram::CProgram(const Environment& overrides, const std::vector<std::string>& arguments)
{
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        if (!Overridden(*p, overrides))
            env.emplace_back(*p);
    }
    for (const auto& [name, value] : overrides)
        env.push_back(name + "=" + value);
    // Another build of the program (a Release one, say) can stand in for this build's.
    const char* other = std::getenv("VELMORA_PROGRAM");
    std::vector<std::string> args{other != nullptr ? other : VELMORA_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Pointers(args);
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), Pointers(env).data()) != 0)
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

std::string CProgram::Stacks() const
{
    if (m_pid <= 0)
        return {};
    return RunCommand("gdb -batch -ex 'thread apply all bt' -p " + std::to_string(m_pid) + " 2>&1");
}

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

void WriteSettings(const std::filesystem::path& configHome, std::int32_t nRate, std::int32_t nInterval)
{
    std::filesystem::create_directories(configHome / "vlm");
    unsigned char bytes[12];
    const std::int32_t record[3] = {nRate, nInterval, 1};
    for (int i = 0; i < 12; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(record[i / 4]) >> (8 * (i % 4)));
    std::ofstream(configHome / "vlm" / "setup_vlm.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}
