#include "RoomBands.h"

#include <algorithm>
#include <cmath>

int BandsAtRate(int nRate)
{
    int nBands = 0;
    for (int nCentre : ROOM_BAND_CENTRES) {
        if (nCentre * std::sqrt(2.0) <= nRate / 2.0)
            ++nBands;
    }
    return nBands;
}

int BandOf(int nFrequency, int nRate)
{
    for (int i = 0; i < BandsAtRate(nRate); ++i) {
        const double dCentre = ROOM_BAND_CENTRES[i];
        if (nFrequency >= dCentre / std::sqrt(2.0) && nFrequency < dCentre * std::sqrt(2.0))
            return i;
    }
    return -1;
}

int WatchIndexOf(int nFrequency)
{
    const auto* it = std::find(ROOM_WATCH_FREQUENCIES.begin(), ROOM_WATCH_FREQUENCIES.end(), nFrequency);
    return it == ROOM_WATCH_FREQUENCIES.end() ? -1 : static_cast<int>(it - ROOM_WATCH_FREQUENCIES.begin());
}

double PowerToDbfs(double dPower)
{
    return dPower > 0.0 ? std::max(10.0 * std::log10(dPower), ROOM_FLOOR_DBFS) : ROOM_FLOOR_DBFS;
}

double TotalDbfs(const BandLevels& levels, int nRate)
{
    double dPower = 0.0;
    for (int i = 0; i < BandsAtRate(nRate); ++i)
        dPower += std::pow(10.0, levels.bandDbfs[static_cast<std::size_t>(i)] / 10.0);
    return PowerToDbfs(dPower);
}
