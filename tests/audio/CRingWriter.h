#pragma once
// Does in tests what the render thread does for the program: every 10 ms it
// reads the device's play position and writes the stream's frames up to
// position + ahead into the ring, frame n at ring position n.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <atomic>
#include <vector>

#include "MMSystem.h"

class CWaveOut2;

class CRingWriter {
public:
    // Fills the frame (left, right) of stream frame n.
    using Source = std::function<void(std::uint64_t n, std::int16_t* pFrame)>;

    struct PositionSample {
        std::chrono::steady_clock::time_point at;
        DWORD position;
    };

    CRingWriter(CWaveOut2& device, std::uint64_t nAhead, Source source);
    ~CRingWriter();
    CRingWriter(const CRingWriter&) = delete;
    CRingWriter& operator=(const CRingWriter&) = delete;

    // One step on the calling thread: primes the ring before the restart.
    void WriteAhead();
    void Start();
    void Stop();
    // Every position read, in order; complete once stopped.
    const std::vector<PositionSample>& Positions() const { return m_positions; }

private:
    CWaveOut2& m_device;
    const std::uint64_t m_nAhead;
    const Source m_source;
    std::uint64_t m_nWritten = 0;
    std::vector<std::int16_t> m_block;
    std::vector<PositionSample> m_positions;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
