// Plays a 1 kHz tone for 10 s through the started engine on ALSA's default
// device, the way the program does, for measuring its CPU time, and stops it
// in the middle of the tone:
//     /usr/bin/time -f "%U %S" play_tone
#include <chrono>
#include <cstdio>

#include "CAlsaWaveOut.h"
#include "CDoneRelay.h"
#include "COscillator.h"
#include "CScopedWaveOutBackend.h"
#include "CStereoSynthesis.h"
#include "CWaveOut2.h"

int main()
{
    CDoneRelay relay;
    CStereoSynthesis engine(&relay, 44100);
    engine.AddOscillator();
    if (engine.m_arOscillators.empty())
        return 1;
    COscillator* pTone = engine.m_arOscillators[0];
    pTone->m_nWaveform = 0;
    pTone->m_dAmplitude = 1.0;
    pTone->m_dFrequency = 1000.0;

    engine.Start();
    if (!engine.m_bRunning)
        return 1;
    relay.RelayFor(engine, std::chrono::seconds(10));
    auto* pAlsa = dynamic_cast<CAlsaWaveOut*>(&CScopedWaveOutBackend::Current());
    const unsigned long long underruns = pAlsa != nullptr ? pAlsa->Underruns(engine.m_pWaveOut->m_hWaveOut) : 0;
    // A stop in the middle of the tone: it fades out, and the window must have
    // control back within 100 ms.
    const auto stopStart = std::chrono::steady_clock::now();
    engine.Stop();
    const std::chrono::duration<double, std::milli> stopTook = std::chrono::steady_clock::now() - stopStart;
    std::fprintf(stderr, "underruns: %llu, gaps: %llu, late gate changes: %llu, stop in a tone: %.1f ms\n", underruns,
                 static_cast<unsigned long long>(engine.m_nGaps), static_cast<unsigned long long>(engine.m_nLateGates),
                 stopTook.count());
    return 0;
}
