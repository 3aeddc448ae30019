#pragma once
// Where each tick of a presentation acts in the output stream: tick k at
// origin + k × interval × rate / 1000 frames, exact to the sample and free of
// rounding build-up. The ticks come from the system clock and the frames go
// out on the sound card's; the two drift apart slowly, so the grid watches
// how far ahead of the play position each tick's frame lies and moves itself
// only when that lead leaves a generous band, never on one late tick.
#include <cstdint>

class CTickGrid {
public:
    // Window thread, at a presentation's start. nLead is the frames a tick's
    // frame lies ahead of the play position when the tick is on time.
    void Begin(std::uint32_t nOrigin, int nIntervalMs, int nSampleRate, std::int32_t nLead);

    std::uint32_t Frame(std::int64_t k) const;

    // Tick k was carried out while the device had played nPlayed frames.
    void Observe(std::int64_t k, std::uint32_t nPlayed);

    std::int32_t Shift() const { return m_nShift; }

private:
    static constexpr int kWindow = 16;

    std::int32_t MaxStepBack() const;

    std::uint32_t m_nOrigin = 0;
    std::int64_t m_nIntervalMs = 0;
    std::int64_t m_nSampleRate = 0;
    std::int32_t m_nLead = 0;
    std::int32_t m_nShift = 0;
    // The largest lead among the last kWindow ticks: a tick held up by a busy
    // window thread only makes its own lead smaller.
    std::int32_t m_nBestLead = 0;
    int m_nObserved = 0;
};
