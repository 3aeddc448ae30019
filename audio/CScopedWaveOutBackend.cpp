#include "CScopedWaveOutBackend.h"

#include <atomic>

#include "CAlsaWaveOut.h"

namespace {

CWaveOutBackend& AlsaBackend()
{
    static CAlsaWaveOut s_alsa;
    return s_alsa;
}

// Null means ALSA. Atomic because the render thread reads it for positions.
std::atomic<CWaveOutBackend*> g_pInstalled{nullptr};

} // namespace

CScopedWaveOutBackend::CScopedWaveOutBackend(CWaveOutBackend& backend)
    : m_pPrevious(g_pInstalled.exchange(&backend))
{
}

CScopedWaveOutBackend::~CScopedWaveOutBackend()
{
    g_pInstalled.store(m_pPrevious);
}

CWaveOutBackend& CScopedWaveOutBackend::Current()
{
    CWaveOutBackend* pInstalled = g_pInstalled.load();
    return pInstalled != nullptr ? *pInstalled : AlsaBackend();
}
