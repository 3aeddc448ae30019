#include "CMonitorCapture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {
std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

off_t FileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}
}

CMonitorCapture::CMonitorCapture()
    : CMonitorCapture(EnvOr("VELMORA_TEST_SINK", ""), std::atoi(EnvOr("VELMORA_TEST_SINK_RATE", "44100").c_str()))
{
}

CMonitorCapture::CMonitorCapture(std::string sink, int nRate) : m_sink(std::move(sink)), m_nRate(nRate)
{
    char pattern[] = "/tmp/velmora-capture-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0)
        ::close(fd);
    m_path = pattern;
}

CMonitorCapture::~CMonitorCapture()
{
    Stop();
    ::unlink(m_path.c_str());
}

bool CMonitorCapture::Available()
{
    return !EnvOr("VELMORA_TEST_SINK", "").empty();
}

bool CMonitorCapture::Start()
{
    if (m_sink.empty() || m_pid > 0)
        return false;
    const std::string device = m_sink + ".monitor";
    const std::string rate = "--rate=" + std::to_string(m_nRate);
    const char* argv[] = {"parec", "--latency-msec=10", "-d", device.c_str(), "--format=s16le",
        rate.c_str(), "--channels=2", "--raw", m_path.c_str(), nullptr};
    m_pid = ::fork();
    if (m_pid == 0) {
        // A test that dies must not leave the recorder running.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execvp("parec", const_cast<char**>(argv));
        ::_exit(127);
    }
    if (m_pid < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FileSize(m_path) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::int16_t> CMonitorCapture::Stop()
{
    if (m_pid <= 0)
        return {};
    ::kill(m_pid, SIGINT);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return Recorded(0);
}

std::vector<std::int16_t> CMonitorCapture::Recorded(std::size_t nFrom) const
{
    std::ifstream in(m_path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(2 * nFrom));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 4 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return samples;
}
