#include "CExtraNullSink.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
std::string FirstLineOf(const std::string& command)
{
    std::string line;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64];
        if (fgets(buffer, sizeof buffer, pipe) != nullptr)
            line = buffer;
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}
}

CExtraNullSink::CExtraNullSink(std::string name, int nRate) : m_name(std::move(name))
{
    m_module = FirstLineOf("pactl load-module module-null-sink sink_name=" + m_name + " rate=" + std::to_string(nRate) +
                           " channels=2 format=s16le 2>/dev/null");
    if (!m_module.empty() && !Run("pactl set-default-sink " + m_name)) {
        Run("pactl unload-module " + m_module);
        m_module.clear();
    }
}

CExtraNullSink::~CExtraNullSink()
{
    if (!Loaded())
        return;
    if (const char* sink = std::getenv("VELMORA_TEST_SINK"))
        Run(std::string("pactl set-default-sink ") + sink);
    Run("pactl unload-module " + m_module);
}
