#pragma once
// The ring's memory: one header and one data buffer per slot, all taken from
// a private heap at construction and released together with it.
#include <memory>
#include <vector>

#include "CPrivateHeap.h"
#include "MMSystem.h"

class CWaveBuff {
public:
    CWaveBuff(int nBufferSize, int nBufferCount);
    virtual ~CWaveBuff();
    CWaveBuff(const CWaveBuff&) = delete;
    CWaveBuff& operator=(const CWaveBuff&) = delete;

    BOOL Allocate();
    // Silence in every slot, when there are slots.
    void Clear();

    BOOL m_bAllocated;
    std::unique_ptr<CPrivateHeap> m_hHeap;
    std::vector<WAVEHDR*> m_ppHeader;
    std::vector<BYTE*> m_ppData;
    int m_nBufferSize;
    int m_nBufferCount;
};
