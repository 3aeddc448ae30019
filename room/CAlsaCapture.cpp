#include "CAlsaCapture.h"

#include <alsa/asoundlib.h>
#include <algorithm>

namespace {

constexpr unsigned LATENCY_US = 100000;

} // namespace

CAlsaCapture::~CAlsaCapture()
{
    if (m_pPcm != nullptr)
        snd_pcm_close(m_pPcm);
}

bool CAlsaCapture::Open(int nRate)
{
    if (snd_pcm_open(&m_pPcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
        m_pPcm = nullptr;
        return false;
    }
    if (snd_pcm_set_params(m_pPcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           static_cast<unsigned>(nRate), 1, LATENCY_US) < 0 ||
        snd_pcm_start(m_pPcm) < 0) {
        snd_pcm_close(m_pPcm);
        m_pPcm = nullptr;
        return false;
    }
    m_nRate = nRate;
    return true;
}

int CAlsaCapture::Read(std::int16_t* pDest, int nMax, int nWaitMs)
{
    if (m_pPcm == nullptr)
        return -1;
    snd_pcm_wait(m_pPcm, nWaitMs);
    const snd_pcm_sframes_t nRead = snd_pcm_readi(m_pPcm, pDest, static_cast<snd_pcm_uframes_t>(nMax));
    if (nRead >= 0)
        return static_cast<int>(nRead);
    if (nRead == -EAGAIN)
        return 0;
    // An overrun loses sound, not the device: recover and go on.
    if (snd_pcm_recover(m_pPcm, static_cast<int>(nRead), 1) < 0)
        return -1;
    // Prepared again, a capture waits to be started; one still running refuses, which is fine.
    snd_pcm_start(m_pPcm);
    return 0;
}

int CAlsaCapture::Delay() const
{
    snd_pcm_sframes_t nDelay = 0;
    if (m_pPcm == nullptr || snd_pcm_delay(m_pPcm, &nDelay) < 0)
        return 0;
    return static_cast<int>(std::clamp<snd_pcm_sframes_t>(nDelay, 0, m_nRate));
}
