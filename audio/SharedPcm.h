#pragma once
// Bytes of the buffer ring, which the render thread writes while the device
// thread takes them. A writer that falls behind may meet the device on the
// same bytes: the device then hears a gap, never a fault. Each byte is read
// and written as a relaxed atomic so that meeting is defined; the order of
// on-time writes comes from the position reads (see CAlsaWaveDevice).
#include <cstddef>
#include <cstdint>

#include "MMSystem.h"

namespace SharedPcm {

void CopyIn(BYTE* pShared, const BYTE* pSource, std::size_t nBytes);
void CopyOut(BYTE* pDest, const BYTE* pShared, std::size_t nBytes);
void Clear(BYTE* pShared, std::size_t nBytes);
std::int16_t LoadSample(const BYTE* pShared);
void StoreSample(BYTE* pShared, std::int16_t nSample);

} // namespace SharedPcm
