#include "CBandHistory.h"

#include <algorithm>

void CBandHistory::Add(const BandFrame& frame)
{
    std::lock_guard lock(m_mutex);
    m_frames[m_nCount % CAPACITY] = frame;
    ++m_nCount;
}

std::optional<BandLevels> CBandHistory::Mean(std::int64_t nFromNs, std::int64_t nToNs) const
{
    std::array<double, ROOM_BANDS> bands{};
    std::array<double, ROOM_WATCH_COUNT> watch{};
    std::array<double, ROOM_WATCH_COUNT> loudest{};
    int nFrames = 0;
    {
        std::lock_guard lock(m_mutex);
        const std::size_t nHeld = m_nCount < CAPACITY ? m_nCount : CAPACITY;
        for (std::size_t i = m_nCount - nHeld; i < m_nCount; ++i) {
            const BandFrame& frame = m_frames[i % CAPACITY];
            if (frame.nBeginNs < nFromNs || frame.nEndNs > nToNs)
                continue;
            for (std::size_t b = 0; b < bands.size(); ++b)
                bands[b] += frame.bandPower[b];
            for (std::size_t w = 0; w < watch.size(); ++w) {
                watch[w] += frame.watchPower[w];
                loudest[w] = std::max<double>(loudest[w], frame.watchPower[w]);
            }
            ++nFrames;
        }
    }
    if (nFrames == 0)
        return std::nullopt;
    BandLevels levels;
    levels.nFrames = nFrames;
    for (std::size_t b = 0; b < bands.size(); ++b)
        levels.bandDbfs[b] = PowerToDbfs(bands[b] / nFrames);
    for (std::size_t w = 0; w < watch.size(); ++w) {
        levels.watchDbfs[w] = PowerToDbfs(watch[w] / nFrames);
        levels.watchLoudestDbfs[w] = PowerToDbfs(loudest[w]);
    }
    return levels;
}

std::int64_t CBandHistory::LatestEndNs() const
{
    std::lock_guard lock(m_mutex);
    return m_nCount == 0 ? 0 : m_frames[(m_nCount - 1) % CAPACITY].nEndNs;
}
