#include "CPrivateSoundServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

CPrivateSoundServer::CPrivateSoundServer()
{
    char pattern[] = "/tmp/velmora-private-pulse-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        m_dir = pattern;
}

CPrivateSoundServer::~CPrivateSoundServer()
{
    Kill();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string CPrivateSoundServer::Address() const
{
    return "unix:" + m_dir + "/pulse/native";
}

bool CPrivateSoundServer::Start()
{
    if (m_dir.empty())
        return false;
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string entry = *p;
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("PULSE_SERVER=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + m_dir);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                                     "--disable-shm=yes", "--log-target=file:" + m_dir + "/log",
                                     "-L", "module-native-protocol-unix",
                                     "-L", "module-null-sink sink_name=private rate=44100 channels=2 format=s16le"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        m_pid = -1;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Answers()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void CPrivateSoundServer::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    std::error_code ignored;
    std::filesystem::remove(m_dir + "/pulse/native", ignored);
}

void CPrivateSoundServer::Freeze()
{
    if (m_pid > 0)
        kill(m_pid, SIGSTOP);
}

void CPrivateSoundServer::Thaw()
{
    if (m_pid > 0)
        kill(m_pid, SIGCONT);
}

bool CPrivateSoundServer::Answers() const
{
    const std::string command = "pactl --server=" + Address() + " info >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
