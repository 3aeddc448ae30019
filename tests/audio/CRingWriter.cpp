#include "CRingWriter.h"

#include "CWaveOut2.h"

CRingWriter::CRingWriter(CWaveOut2& device, std::uint64_t nAhead, Source source)
    : m_device(device), m_nAhead(nAhead), m_source(std::move(source))
{
}

CRingWriter::~CRingWriter()
{
    Stop();
}

void CRingWriter::WriteAhead()
{
    MMTIME time{TIME_SAMPLES, {}};
    waveOutGetPosition(m_device.m_hWaveOut, &time, sizeof time);
    m_positions.push_back(PositionSample{std::chrono::steady_clock::now(), time.u.sample});
    const std::uint64_t nTarget = time.u.sample + m_nAhead;
    if (nTarget <= m_nWritten)
        return;
    m_block.resize(2 * (nTarget - m_nWritten));
    for (std::uint64_t n = m_nWritten; n < nTarget; ++n)
        m_source(n, &m_block[2 * (n - m_nWritten)]);
    const int nFrames = static_cast<int>(m_device.m_pBuff->m_nBufferSize / 4);
    const int nCount = m_device.m_pBuff->m_nBufferCount;
    m_device.WriteFrames(static_cast<int>(m_nWritten / nFrames % nCount), static_cast<int>(m_nWritten % nFrames),
                         m_block.data(), static_cast<int>(nTarget - m_nWritten));
    m_nWritten = nTarget;
}

void CRingWriter::Start()
{
    m_thread = std::thread([this] {
        auto next = std::chrono::steady_clock::now();
        while (!m_bStop.load()) {
            WriteAhead();
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });
}

void CRingWriter::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}
