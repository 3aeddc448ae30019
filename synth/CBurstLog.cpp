#include "CBurstLog.h"

#include <algorithm>

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
// The sequence lock without fences: a reader that acquires a field the writer
// released also sees the odd count stored before it, so its second look at the
// count tells it the copy was torn.
constexpr auto kRelease = std::memory_order_release;
constexpr auto kAcquire = std::memory_order_acquire;

// Stream frames are counted modulo 2^32; their differences are small.
std::int32_t FramesFrom(std::uint32_t nFrom, std::uint32_t nTo)
{
    return static_cast<std::int32_t>(nTo - nFrom);
}
} // namespace

void CBurstLog::BeginWrite()
{
    m_nSequence.store(m_nSequence.load(kRelaxed) + 1, kRelaxed);
}

void CBurstLog::EndWrite()
{
    m_nSequence.store(m_nSequence.load(kRelaxed) + 1, kRelease);
}

BurstReport CBurstLog::Load(int nIndex) const
{
    const Slot& slot = m_slots[nIndex];
    return {slot.nStartFrame.load(kAcquire), slot.nEndFrame.load(kAcquire), slot.dAmplitude.load(kAcquire),
            slot.dPeak.load(kAcquire), slot.end.load(kAcquire)};
}

void CBurstLog::Store(int nIndex, const BurstReport& burst)
{
    Slot& slot = m_slots[nIndex];
    slot.nStartFrame.store(burst.nStartFrame, kRelease);
    slot.nEndFrame.store(burst.nEndFrame, kRelease);
    slot.dAmplitude.store(burst.dAmplitude, kRelease);
    slot.dPeak.store(burst.dPeak, kRelease);
    slot.end.store(burst.end, kRelease);
}

BurstReport CBurstLog::Latest() const
{
    const std::uint32_t nCount = m_nCount.load(kRelaxed);
    return m_nHeld.load(kRelaxed) == 0 ? BurstReport{} : Load(static_cast<int>((nCount - 1) % kCapacity));
}

void CBurstLog::WriteLatest(const BurstReport& burst)
{
    if (m_nHeld.load(kRelaxed) == 0)
        return;
    BeginWrite();
    Store(static_cast<int>((m_nCount.load(kRelaxed) - 1) % kCapacity), burst);
    EndWrite();
}

void CBurstLog::Clear()
{
    BeginWrite();
    m_nCount.store(0, kRelease);
    m_nHeld.store(0, kRelease);
    EndWrite();
}

void CBurstLog::Begin(std::uint32_t nFrame, double dAmplitude)
{
    // A gate opened twice ends the first burst where the second begins.
    if (m_nHeld.load(kRelaxed) > 0 && Latest().end == EBurstEnd::Open)
        End(nFrame);
    const std::uint32_t nCount = m_nCount.load(kRelaxed);
    BeginWrite();
    Store(static_cast<int>(nCount % kCapacity), {nFrame, nFrame, dAmplitude, 0.0, EBurstEnd::Open});
    m_nCount.store(nCount + 1, kRelease);
    m_nHeld.store(std::min<std::uint32_t>(m_nHeld.load(kRelaxed) + 1, kCapacity), kRelease);
    EndWrite();
}

void CBurstLog::RaisePeak(double dPeak)
{
    BurstReport burst = Latest();
    if (m_nHeld.load(kRelaxed) == 0 || burst.end != EBurstEnd::Open || dPeak <= burst.dPeak)
        return;
    burst.dPeak = dPeak;
    WriteLatest(burst);
}

void CBurstLog::End(std::uint32_t nFrame)
{
    BurstReport burst = Latest();
    if (m_nHeld.load(kRelaxed) == 0 || burst.end != EBurstEnd::Open)
        return;
    burst.nEndFrame = nFrame;
    burst.end = EBurstEnd::Gate;
    WriteLatest(burst);
}

bool CBurstLog::SoundsAt(std::uint32_t nFrame, std::uint32_t& nStart) const
{
    if (m_nHeld.load(kRelaxed) == 0)
        return false;
    const BurstReport burst = Latest();
    nStart = burst.nStartFrame;
    return FramesFrom(burst.nStartFrame, nFrame) > 0 &&
           (burst.end == EBurstEnd::Open || FramesFrom(nFrame, burst.nEndFrame) > 0);
}

void CBurstLog::DropFrom(std::uint32_t nFrame)
{
    std::uint32_t nCount = m_nCount.load(kRelaxed);
    std::uint32_t nHeld = m_nHeld.load(kRelaxed);
    while (nHeld > 0 && FramesFrom(Load(static_cast<int>((nCount - 1) % kCapacity)).nStartFrame, nFrame) <= 0) {
        --nCount;
        --nHeld;
    }
    BeginWrite();
    m_nCount.store(nCount, kRelease);
    m_nHeld.store(nHeld, kRelease);
    EndWrite();
}

void CBurstLog::CutAt(std::uint32_t nFrame, double dPeakBefore)
{
    BurstReport burst = Latest();
    burst.nEndFrame = nFrame;
    burst.dPeak = std::min(burst.dPeak, dPeakBefore);
    burst.end = EBurstEnd::Stop;
    WriteLatest(burst);
}

int CBurstLog::Read(BurstReport* pOut) const
{
    for (;;) {
        const std::uint32_t nBefore = m_nSequence.load(kAcquire);
        const std::uint32_t nCount = m_nCount.load(kAcquire);
        const int n = static_cast<int>(m_nHeld.load(kAcquire));
        for (int i = 0; i < n; ++i)
            pOut[i] = Load(static_cast<int>((nCount - static_cast<std::uint32_t>(n - i)) % kCapacity));
        if (nBefore % 2 == 0 && m_nSequence.load(kRelaxed) == nBefore)
            return n;
    }
}
