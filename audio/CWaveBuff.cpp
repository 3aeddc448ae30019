#include "CWaveBuff.h"

#include <algorithm>
#include <cstring>

#include "MessageBox.h"

namespace {

std::size_t Slots(int nBufferCount)
{
    return static_cast<std::size_t>(std::max(nBufferCount, 0));
}

} // namespace

CWaveBuff::CWaveBuff(int nBufferSize, int nBufferCount)
    : m_bAllocated(FALSE),
      m_ppHeader(Slots(nBufferCount), nullptr),
      m_ppData(Slots(nBufferCount), nullptr),
      m_nBufferSize(nBufferSize),
      m_nBufferCount(nBufferCount)
{
    m_bAllocated = Allocate();
}

CWaveBuff::~CWaveBuff() = default;

BOOL CWaveBuff::Allocate()
{
    const std::size_t nDataBytes = static_cast<std::size_t>(std::max(m_nBufferSize, 0));
    const std::size_t nSlots = Slots(m_nBufferCount);
    m_hHeap = CPrivateHeap::Create(
        nSlots * (CPrivateHeap::Footprint(sizeof(WAVEHDR)) + CPrivateHeap::Footprint(nDataBytes)));
    if (!m_hHeap)
        return FALSE;

    bool bFailed = false;
    for (std::size_t i = 0; i < nSlots; ++i) {
        m_ppHeader[i] = static_cast<WAVEHDR*>(m_hHeap->Alloc(sizeof(WAVEHDR)));
        m_ppData[i] = static_cast<BYTE*>(m_hHeap->Alloc(nDataBytes));
        bFailed = bFailed || m_ppHeader[i] == nullptr || m_ppData[i] == nullptr;
    }
    if (bFailed) {
        AfxMessageBox("バッファの確保に失敗しました。", MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CWaveBuff::Clear()
{
    if (!m_bAllocated)
        return;
    for (BYTE* pData : m_ppData)
        std::memset(pData, 0, static_cast<std::size_t>(m_nBufferSize));
}
