#pragma once
// Records the test sound server's null-sink monitor with parec, as a listener
// would hear the program: raw 16-bit stereo at the sink's rate.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class CMonitorCapture {
public:
    // Sink name and rate come from VELMORA_TEST_SINK and VELMORA_TEST_SINK_RATE.
    CMonitorCapture();
    CMonitorCapture(std::string sink, int nRate);
    ~CMonitorCapture();
    CMonitorCapture(const CMonitorCapture&) = delete;
    CMonitorCapture& operator=(const CMonitorCapture&) = delete;

    static bool Available();
    int SampleRate() const { return m_nRate; }

    // Starts the recorder and returns once it delivers data (false on failure).
    // An idle null sink works in large blocks, so start well before the first tone.
    bool Start();
    // Ends the recorder and returns every interleaved sample it wrote.
    std::vector<std::int16_t> Stop();
    // While it runs: the interleaved samples of the whole frames written so
    // far, from sample nFrom on (a listener follows the sink this way).
    std::vector<std::int16_t> Recorded(std::size_t nFrom) const;

private:
    std::string m_sink;
    int m_nRate;
    std::string m_path;
    pid_t m_pid = -1;
};
