#include "EnginePlayback.h"

#include <chrono>
#include <thread>

#include "CWaveOut2.h"

DWORD Played(CStereoSynthesis& engine)
{
    MMTIME mmt{};
    mmt.wType = TIME_SAMPLES;
    if (engine.m_pWaveOut->m_hWaveOut == nullptr ||
        waveOutGetPosition(engine.m_pWaveOut->m_hWaveOut, &mmt, sizeof mmt) != MMSYSERR_NOERROR)
        return 0;
    return mmt.u.sample;
}

bool PlayFor(CStereoSynthesis& engine, CNoticeRecorder& window, DWORD nFrames)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (Played(engine) < nFrames) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        window.RequeueDone(*engine.m_pWaveOut);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}
