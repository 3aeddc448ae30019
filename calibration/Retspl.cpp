#include "Retspl.h"

// Sennheiser HDA 200 on its flat-plate coupler: ISO 389-8:2004 up to 8 kHz,
// ISO 389-5:2006 above. 12 kHz is not a standard point: interpolated on a
// logarithmic frequency scale between 11.2 kHz (23.0) and 12.5 kHz (28.0).
const std::array<RetsplEntry, 11> RETSPL_TABLE = {{
    {125, 30.5},
    {250, 18.0},
    {500, 11.0},
    {1000, 5.5},
    {2000, 4.5},
    {3000, 2.5},
    {4000, 9.5},
    {6000, 17.0},
    {8000, 17.5},
    {12000, 26.1},
    {16000, 56.0},
}};

const char* const RETSPL_SOURCE =
    "耳覆い形イヤホン (Sennheiser HDA 200) の基準等価閾値音圧レベル: 8 kHz まで ISO 389-8:2004、"
    "それより上は ISO 389-5:2006。12 kHz は 11.2 kHz と 12.5 kHz の値から補間。";

std::optional<double> RetsplAt(int nFrequency)
{
    for (const RetsplEntry& entry : RETSPL_TABLE) {
        if (entry.nFrequency == nFrequency)
            return entry.dRetspl;
    }
    return std::nullopt;
}
