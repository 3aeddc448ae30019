#pragma once
// A second null sink on the test sound server, at a rate of its own, and the
// server's default while it lives: ALSA streams opened meanwhile play into it.
// Afterwards the test's own sink (VELMORA_TEST_SINK) is the default again.
#include <string>

class CExtraNullSink {
public:
    CExtraNullSink(std::string name, int nRate);
    ~CExtraNullSink();
    CExtraNullSink(const CExtraNullSink&) = delete;
    CExtraNullSink& operator=(const CExtraNullSink&) = delete;

    bool Loaded() const { return !m_module.empty(); }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::string m_module; // the index pactl gave the module
};
