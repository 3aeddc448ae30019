#pragma once
// The last half minute of analysed frames: the capture thread adds, the window
// thread averages stretches of time. Only levels are kept, never sound.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "RoomBands.h"

class CBandHistory {
public:
    // Capture thread: copies under a short lock, never allocates.
    void Add(const BandFrame& frame);
    // The power means of the frames lying wholly within [nFromNs, nToNs],
    // as levels; none when no frame does.
    std::optional<BandLevels> Mean(std::int64_t nFromNs, std::int64_t nToNs) const;
    // The end of the latest frame; 0 before the first.
    std::int64_t LatestEndNs() const;

private:
    static constexpr std::size_t CAPACITY = 512; // > 30 s at a hop of 85 ms

    mutable std::mutex m_mutex;
    std::array<BandFrame, CAPACITY> m_frames{};
    std::size_t m_nCount = 0; // frames added ever
};
