#include "ChildProcess.h"

#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kDropFailed = 125;
constexpr int kThrew = 126;

bool BecomeNobody(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!folder.empty()) {
        if (lchown(folder.c_str(), kNobody, kNobody) != 0)
            return false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (lchown(entry.path().c_str(), kNobody, kNobody) != 0)
                return false;
        }
    }
    return !error && setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

} // namespace

int RunInChild(const std::function<int()>& body, unsigned nSeconds)
{
    std::fflush(nullptr); // else the child prints the parent's buffered output again
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        alarm(nSeconds);
        int nResult = kThrew;
        try {
            nResult = body();
        } catch (...) {
            // Caught here: past this point the child would run the parent's tests.
        }
        std::fflush(nullptr);
        _exit(nResult); // no exit handlers: they belong to the parent
    }
    int nStatus = 0;
    while (waitpid(pid, &nStatus, 0) < 0) {
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

int RunUnprivileged(const std::filesystem::path& folder, const std::function<int()>& body, unsigned nSeconds)
{
    return RunInChild([&] {
        if (geteuid() == 0 && !BecomeNobody(folder))
            return kDropFailed;
        return body();
    }, nSeconds);
}
