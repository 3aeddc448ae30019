// CPU that 1000 bare wake-ups of a thread cost on this machine: a thread that
// only waits 10 ms on a condition variable, as the render thread does between
// its steps, and does nothing else. The render step's own floor over 10 s.
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

long ThreadCpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

} // namespace

int main()
{
    constexpr int kWakes = 1000;
    long nCpu = 0;
    std::thread sleeper([&nCpu] {
        std::mutex mutex;
        std::condition_variable wake;
        const long nBefore = ThreadCpuMicroseconds();
        for (int i = 0; i < kWakes; ++i) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(10), [] { return false; });
        }
        nCpu = ThreadCpuMicroseconds() - nBefore;
    });
    sleeper.join();
    std::printf("a thread waking every 10 ms, %d wakes: %ld ms CPU, %.0f us per wake\n", kWakes, nCpu / 1000,
                static_cast<double>(nCpu) / kWakes);
    return 0;
}
