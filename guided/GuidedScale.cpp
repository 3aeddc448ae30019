#include "GuidedScale.h"

#include <algorithm>
#include <cmath>

namespace {

// A cap of 100 − offset comes back as 99.999…: still 100 on the grid.
constexpr double GRID_TOLERANCE_DB = 1e-6;

double GridCeil(double dLevel)
{
    return std::ceil((dLevel - GRID_TOLERANCE_DB) / GRID_STEP_DB) * GRID_STEP_DB + 0.0;
}

} // namespace

double GridFloor(double dLevel)
{
    return std::floor((dLevel + GRID_TOLERANCE_DB) / GRID_STEP_DB) * GRID_STEP_DB + 0.0;
}

GuidedScale MakeScale(const double* pOffsetDb, double dMaxDbfs)
{
    GuidedScale scale;
    const double dTopDbfs = std::min(dMaxDbfs, GUIDED_LEVEL_MAX);
    if (pOffsetDb == nullptr) {
        scale.range = {GUIDED_LEVEL_MIN, GridFloor(dTopDbfs)};
    } else {
        scale.dOffsetDb = *pOffsetDb;
        scale.range = {std::max(HL_FLOOR_DB, GridCeil(GUIDED_LEVEL_MIN + scale.dOffsetDb)),
                       GridFloor(dTopDbfs + scale.dOffsetDb)};
        scale.dFamiliarise = HL_FAMILIARISATION_DB;
    }
    scale.dFamiliarise = ClampLevel(scale.dFamiliarise, scale.range);
    return scale;
}

GuidedScale ScaleThrough(double dOnGridDbfs, double dMaxDbfs)
{
    GuidedScale scale;
    scale.dOffsetDb = GridFloor(dOnGridDbfs) - dOnGridDbfs;
    scale.range = {GridCeil(GUIDED_LEVEL_MIN + scale.dOffsetDb),
                   GridFloor(std::min(dMaxDbfs, GUIDED_LEVEL_MAX) + scale.dOffsetDb)};
    scale.dFamiliarise = ClampLevel(scale.dFamiliarise + scale.dOffsetDb, scale.range);
    return scale;
}
