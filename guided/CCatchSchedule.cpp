#include "CCatchSchedule.h"

bool CCatchSchedule::Next(std::mt19937& rng)
{
    if (m_nCatch < 0 || m_nPlace == CATCH_BLOCK) {
        m_nPlace = 0;
        m_nCatch = std::uniform_int_distribution<int>(0, CATCH_BLOCK - 1)(rng);
    }
    return m_nPlace++ == m_nCatch;
}
