#include "CGateQueue.h"

bool CGateQueue::Push(const GateEvent& event)
{
    std::lock_guard lock(m_mutex);
    if (m_nCount == kCapacity)
        return false;
    m_events[(m_nHead + m_nCount) % kCapacity] = event;
    ++m_nCount;
    return true;
}

bool CGateQueue::Front(GateEvent& event) const
{
    std::lock_guard lock(m_mutex);
    if (m_nCount == 0)
        return false;
    event = m_events[m_nHead];
    return true;
}

void CGateQueue::Pop()
{
    std::lock_guard lock(m_mutex);
    if (m_nCount == 0)
        return;
    m_nHead = (m_nHead + 1) % kCapacity;
    --m_nCount;
}

void CGateQueue::Clear()
{
    std::lock_guard lock(m_mutex);
    m_nHead = 0;
    m_nCount = 0;
}

bool CGateQueue::LastFor(const COscillator* pOscillator, BOOL& bOn) const
{
    std::lock_guard lock(m_mutex);
    for (std::size_t i = m_nCount; i > 0; --i) {
        const GateEvent& event = m_events[(m_nHead + i - 1) % kCapacity];
        if (event.pOscillator == pOscillator) {
            bOn = event.bOn;
            return true;
        }
    }
    return false;
}
