#include "CBuffPos.h"

CBuffPos::CBuffPos(int nBufferSize, int nBufferCount, const WAVEFORMATEX* pFormat)
    : m_nBufferSize(nBufferSize)
    , m_nBufferCount(nBufferCount)
    , m_pFormat(pFormat)
    , m_nBuffer(0)
    , m_nOffset(0)
    , m_nPosition(0)
{
}

CBuffPos::~CBuffPos() = default;

std::int32_t CBuffPos::FramesPerBuffer() const
{
    return m_nBufferSize / m_pFormat->nBlockAlign;
}

void CBuffPos::SetPosition(std::uint32_t nPos)
{
    // The ring length divides 2^32, so index and offset stay continuous when
    // the frame count wraps.
    const auto nFrames = static_cast<std::uint32_t>(FramesPerBuffer());
    m_nPosition = nPos;
    m_nOffset = static_cast<std::int32_t>(nPos % nFrames);
    m_nBuffer = static_cast<std::int32_t>((nPos / nFrames) % static_cast<std::uint32_t>(m_nBufferCount));
}

std::int32_t CBuffPos::Distance(const CBuffPos* pTo) const
{
    const std::int32_t nFrames = FramesPerBuffer();
    if (m_nBuffer == pTo->m_nBuffer)
        return pTo->m_nOffset - m_nOffset;
    std::int32_t d = nFrames - m_nOffset + pTo->m_nOffset;
    for (std::int32_t j = 1; j < m_nBufferCount; ++j) {
        if ((m_nBuffer + j) % m_nBufferCount == pTo->m_nBuffer)
            return d;
        d += nFrames;
    }
    return 0;
}
