#pragma once
// Reference equivalent threshold sound pressure levels: the dB SPL at the earcup that
// is 0 dB HL, for circumaural earphones, at each test frequency.
#include <array>
#include <optional>

struct RetsplEntry {
    int nFrequency; // Hz
    double dRetspl; // dB SPL
};

extern const std::array<RetsplEntry, 11> RETSPL_TABLE;
// Where the values come from, in Japanese, for the window that shows them.
extern const char* const RETSPL_SOURCE;

std::optional<double> RetsplAt(int nFrequency);
