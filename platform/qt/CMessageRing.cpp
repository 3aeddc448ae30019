#include "CMessageRing.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

CMessageRing::CMessageRing(std::size_t nCapacity)
    : m_slots(nCapacity), m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CMessageRing::~CMessageRing()
{
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

bool CMessageRing::Push(const PostedMessage& message)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_nCount == m_slots.size())
            return false;
        m_slots[(m_nHead + m_nCount) % m_slots.size()] = message;
        ++m_nCount;
    }
    const std::uint64_t one = 1;
    // Cannot block (non-blocking descriptor) and cannot overflow in practice:
    // the counter takes 2^64 - 2 unacknowledged pushes.
    [[maybe_unused]] const ssize_t written = write(m_nWakeFd, &one, sizeof(one));
    return true;
}

bool CMessageRing::Pop(PostedMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (m_nCount == 0)
        return false;
    message = m_slots[m_nHead];
    m_nHead = (m_nHead + 1) % m_slots.size();
    --m_nCount;
    return true;
}

void CMessageRing::ClearWake()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t nRead = read(m_nWakeFd, &count, sizeof(count));
}
