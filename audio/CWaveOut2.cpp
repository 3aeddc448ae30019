#include "CWaveOut2.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "MessageBox.h"
#include "ServerNotResponding.h"
#include "SharedPcm.h"

namespace {

constexpr DWORD kPreparedAndDone = WHDR_PREPARED | WHDR_DONE;

// A late notice can name a header the device thread is finishing again.
bool IsPreparedAndDone(WAVEHDR* pHeader)
{
    const DWORD dwFlags = std::atomic_ref(pHeader->dwFlags).load(std::memory_order_acquire);
    return (dwFlags & kPreparedAndDone) == kPreparedAndDone;
}

} // namespace

CWaveOut2::CWaveOut2(const WAVEFORMATEX* pFormat, UINT uDeviceID, int nBufferSize, int nBufferCount)
    : m_hWaveOut(nullptr),
      m_uDeviceID(uDeviceID),
      m_pFormat(pFormat),
      m_pBuff(new CWaveBuff(nBufferSize, nBufferCount))
{
}

CWaveOut2::~CWaveOut2()
{
    delete m_pBuff;
}

BOOL CWaveOut2::QueryFormat()
{
    const MMRESULT result = waveOutOpen(nullptr, m_uDeviceID, m_pFormat, 0, 0, WAVE_FORMAT_QUERY);
    if (result == MMSYSERR_NOERROR)
        return TRUE;
    if (result == MMSYSERR_NOTRESPONDING)
        ServerNotResponding::ShowUnlessPosted();
    else
        AfxMessageBox("オーディオデバイスがないか、サポートされていないフォーマットです。", MB_OK);
    return FALSE;
}

BOOL CWaveOut2::Open(HWND hWnd)
{
    if (m_hWaveOut != nullptr) {
        AfxMessageBox("再生デバイスはオープン済みです。", MB_OK);
        return FALSE;
    }
    const MMRESULT result = waveOutOpen(&m_hWaveOut, m_uDeviceID, m_pFormat,
                                        reinterpret_cast<DWORD_PTR>(hWnd), 0, CALLBACK_WINDOW);
    if (result == MMSYSERR_NOERROR)
        return TRUE;
    m_hWaveOut = nullptr;
    if (result == MMSYSERR_NOTRESPONDING)
        ServerNotResponding::ShowUnlessPosted();
    else
        AfxMessageBox("再生デバイスのオープンに失敗しました。", MB_OK);
    return FALSE;
}

BOOL CWaveOut2::QueueBuffers()
{
    if (!m_pBuff->m_bAllocated || m_hWaveOut == nullptr)
        return FALSE;
    m_pBuff->Clear();
    waveOutPause(m_hWaveOut);
    for (int i = 0; i < m_pBuff->m_nBufferCount; ++i) {
        WAVEHDR* pHeader = m_pBuff->m_ppHeader[i];
        pHeader->lpData = reinterpret_cast<char*>(m_pBuff->m_ppData[i]);
        pHeader->dwBufferLength = static_cast<DWORD>(m_pBuff->m_nBufferSize);
        pHeader->dwUser = 0;
        pHeader->dwFlags = 0;
        pHeader->dwLoops = 0;
        if (waveOutPrepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            AfxMessageBox("バッファが再生用に準備できませんでした。", MB_OK);
            return FALSE;
        }
        if (waveOutWrite(m_hWaveOut, pHeader, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            AfxMessageBox("バッファを再生キューに登録できませんでした。", MB_OK);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CWaveOut2::RequeueBuffer(WAVEHDR* pHeader)
{
    // A late notice from a closed device, or one for another device's header,
    // must not reach the device.
    if (m_hWaveOut == nullptr || !IsOwnHeader(pHeader) || !IsPreparedAndDone(pHeader))
        return FALSE;
    if (waveOutUnprepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        AfxMessageBox("再生用バッファの開放に失敗しました。", MB_OK);
    pHeader->dwFlags = 0;
    if (waveOutPrepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        AfxMessageBox("バッファを再生用に準備できませんでした。", MB_OK);
    if (waveOutWrite(m_hWaveOut, pHeader, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        AfxMessageBox("バッファを再生キューに登録できませんでした。", MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CWaveOut2::Reset()
{
    if (!m_pBuff->m_bAllocated || m_hWaveOut == nullptr)
        return;
    waveOutReset(m_hWaveOut);
    for (WAVEHDR* pHeader : m_pBuff->m_ppHeader) {
        if (IsPreparedAndDone(pHeader))
            waveOutUnprepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR));
    }
}

BOOL CWaveOut2::Close()
{
    if (m_hWaveOut == nullptr)
        return TRUE;
    const MMRESULT result = waveOutClose(m_hWaveOut);
    m_hWaveOut = nullptr;
    if (result == MMSYSERR_NOERROR)
        return TRUE;
    AfxMessageBox("再生デバイスのクローズに失敗しました。", MB_OK);
    return FALSE;
}

int CWaveOut2::FramesPerBuffer() const
{
    return m_pBuff->m_nBufferSize / m_pFormat->nBlockAlign;
}

template <class Visit>
void CWaveOut2::ForEachSpan(int nBuffer, int nOffset, int nFrames, Visit visit) const
{
    const int nCount = m_pBuff->m_nBufferCount;
    const int nPerBuffer = FramesPerBuffer();
    const std::size_t nFrameBytes = m_pFormat->nBlockAlign;
    nFrames = std::min(nFrames, nCount * nPerBuffer);
    // % works for any ring length, not only powers of two.
    for (int nDone = 0; nDone < nFrames; nBuffer = (nBuffer + 1) % nCount, nOffset = 0) {
        const int nChunk = std::min(nFrames - nDone, nPerBuffer - nOffset);
        BYTE* pData = m_pBuff->m_ppData[nBuffer] + static_cast<std::size_t>(nOffset) * nFrameBytes;
        visit(pData, nDone, nChunk);
        nDone += nChunk;
    }
}

void CWaveOut2::WriteFrames(int nBuffer, int nOffset, const void* pFrames, int nFrames)
{
    const int nCount = m_pBuff->m_nBufferCount;
    const int nPerBuffer = FramesPerBuffer();
    // Without slots there is nowhere to write.
    if (!m_pBuff->m_bAllocated || nCount <= 0 || nPerBuffer <= 0 || nFrames <= 0)
        return;
    nBuffer = std::min(nBuffer, nCount - 1);
    nOffset = std::min(nOffset, nPerBuffer - 1);
    nFrames = static_cast<int>(std::min<long long>(nFrames, static_cast<long long>(nCount) * nPerBuffer));
    const BYTE* pSource = static_cast<const BYTE*>(pFrames);
    const std::size_t nFrameBytes = m_pFormat->nBlockAlign;
    ForEachSpan(nBuffer, nOffset, nFrames, [&](BYTE* pData, int nDone, int nChunk) {
        SharedPcm::CopyIn(pData, pSource + static_cast<std::size_t>(nDone) * nFrameBytes,
                          static_cast<std::size_t>(nChunk) * nFrameBytes);
    });
}

void CWaveOut2::FadeOutFrames(int nBuffer, int nOffset, int nFrames, int nFadeFrames)
{
    if (!m_pBuff->m_bAllocated || nFrames <= 0)
        return;
    constexpr double kHalfPi = 1.5707963267948966;
    const int nChannels = m_pFormat->nChannels;
    ForEachSpan(nBuffer, nOffset, nFrames, [&](BYTE* pData, int nDone, int nChunk) {
        for (int i = 0; i < nChunk; ++i) {
            const int k = nDone + i;
            // cos² from full to nothing: smooth at both ends, so no click.
            const double c = k < nFadeFrames ? std::cos(kHalfPi * (k + 1) / nFadeFrames) : 0.0;
            for (int ch = 0; ch < nChannels; ++ch) {
                BYTE* pSample = pData + static_cast<std::size_t>(i * nChannels + ch) * sizeof(std::int16_t);
                SharedPcm::StoreSample(pSample, static_cast<std::int16_t>(std::lround(SharedPcm::LoadSample(pSample) * c * c)));
            }
        }
    });
}

bool CWaveOut2::IsSilent(int nBuffer, int nOffset, int nFrames) const
{
    bool bSilent = true;
    if (!m_pBuff->m_bAllocated || nFrames <= 0)
        return bSilent;
    const int nChannels = m_pFormat->nChannels;
    ForEachSpan(nBuffer, nOffset, nFrames, [&](const BYTE* pData, int, int nChunk) {
        for (int i = 0; bSilent && i < nChunk * nChannels; ++i)
            bSilent = SharedPcm::LoadSample(pData + static_cast<std::size_t>(i) * sizeof(std::int16_t)) == 0;
    });
    return bSilent;
}

bool CWaveOut2::IsOwnHeader(const WAVEHDR* pHeader) const
{
    const auto& headers = m_pBuff->m_ppHeader;
    return pHeader != nullptr && std::find(headers.begin(), headers.end(), pHeader) != headers.end();
}
