// Writes T seconds (the one argument) of a 1 kHz tone at full gain as raw
// 16-bit stereo at 44100 Hz to stdout, mixed in render-step-sized blocks:
// the engine's whole synthesis path without a device.
#include <cstdio>
#include <cstdlib>

#include "COscillator.h"
#include "CStereoSynthesis.h"

namespace {

constexpr int kRate = 44100;
constexpr int kStepFrames = kRate / 100;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
        return 2;
    }
    const long long nTotal = std::atoll(argv[1]) * static_cast<long long>(kRate);

    CStereoSynthesis engine(nullptr, kRate);
    engine.AddOscillator();
    if (engine.m_pPcmBuffer == nullptr || engine.m_arOscillators.empty())
        return 1;
    COscillator* pTone = engine.m_arOscillators[0];
    pTone->m_nWaveform = 0;
    pTone->m_dAmplitude = 1.0;
    pTone->m_dFrequency = 1000.0;

    // Static: stdout is flushed at exit, after main's locals are gone.
    static char s_outBuffer[1 << 20];
    std::setvbuf(stdout, s_outBuffer, _IOFBF, sizeof s_outBuffer);
    for (long long nDone = 0; nDone < nTotal;) {
        const int n = static_cast<int>(nTotal - nDone < kStepFrames ? nTotal - nDone : kStepFrames);
        engine.MixFrames(n);
        if (std::fwrite(engine.m_pPcmBuffer, 4, static_cast<size_t>(n), stdout) != static_cast<size_t>(n))
            return 1;
        nDone += n;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
