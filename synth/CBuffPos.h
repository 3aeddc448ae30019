#pragma once
// A position in the device's ring of buffers: buffer index and frame offset,
// derived from an absolute frame count.
#include <cstdint>

#include "MMSystem.h"

class CBuffPos {
public:
    CBuffPos(int nBufferSize, int nBufferCount, const WAVEFORMATEX* pFormat);
    virtual ~CBuffPos();

    void SetPosition(std::uint32_t nPos);
    // Frames from this cursor forward around the ring to pTo; zero or
    // negative when pTo is not ahead within the same buffer.
    std::int32_t Distance(const CBuffPos* pTo) const;

    std::int32_t m_nBufferSize;
    std::int32_t m_nBufferCount;
    const WAVEFORMATEX* m_pFormat;
    std::int32_t m_nBuffer;
    std::int32_t m_nOffset;
    std::uint32_t m_nPosition;

private:
    std::int32_t FramesPerBuffer() const;
};
