// What listening to the room costs: the process's CPU time while only the
// microphone's thread (and the sound server's client inside ALSA) works, with
// noise playing into the test server's room; and one analysis frame alone.
// Run by bench_room.sh on a private sound server with a room.
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "CMicrophone.h"
#include "COctaveAnalyser.h"
#include "CTestRoom.h"

namespace {

using namespace std::chrono_literals;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int MeasureCapture()
{
    CTestRoom room;
    if (!room.IsReady() || !room.Play("pinknoise", -30.0)) {
        std::fprintf(stderr, "no test room: run bench_room.sh\n");
        return 1;
    }
    CMicrophone microphone;
    microphone.Start();
    std::this_thread::sleep_for(3s); // the idle room's first large blocks
    if (microphone.State() != EMicrophoneState::Listening) {
        std::fprintf(stderr, "the microphone is not listening\n");
        return 1;
    }
    const double dCpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10s);
    const double dCpu = CpuSeconds() - dCpu0;
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("capture at %d Hz: %.2f %% of one core over %.1f s (thread, analysis and sound-server client)\n",
                microphone.Rate(), 100.0 * dCpu / dWall, dWall);
    microphone.Stop();
    return 0;
}

void MeasureAnalysis(int nRate)
{
    COctaveAnalyser analyser(nRate);
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> sound(static_cast<std::size_t>(analyser.FrameLength()));
    for (float& sample : sound)
        sample = noise(rng);
    BandFrame frame;
    constexpr int FRAMES = 500;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i)
        analyser.Analyse(sound.data(), frame);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / FRAMES;
    const double dHopSeconds = static_cast<double>(analyser.Hop()) / nRate;
    std::printf("analysis at %d Hz: %.0f us per frame of %d samples, every %.0f ms: %.2f %% of one core\n", nRate,
                dSeconds * 1e6, analyser.FrameLength(), dHopSeconds * 1e3, 100.0 * dSeconds / dHopSeconds);
}

} // namespace

int main()
{
    MeasureAnalysis(44100);
    MeasureAnalysis(48000);
    return MeasureCapture();
}
