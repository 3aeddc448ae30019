#include "ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

void AskForAboveNormalPriority()
{
    const auto tid = static_cast<id_t>(gettid());
    errno = 0;
    const int nNice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, nNice - 1);
}
