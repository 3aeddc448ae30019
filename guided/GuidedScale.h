#pragma once
// The levels one frequency is searched on: the 5 dB grid of dB HL when the
// profile has an offset there (dBFS = dB HL − offset), of dBFS otherwise; the
// range the output and the cap allow on that grid, and where familiarisation starts.
#include "LevelRule.h"

constexpr double GRID_STEP_DB = 5.0;
// dB HL: the bottom of an audiogram, and a clearly audible start for normal hearing.
constexpr double HL_FLOOR_DB = -10.0;
constexpr double HL_FAMILIARISATION_DB = 40.0;
// Without a profile, dBFS.
constexpr double DBFS_FAMILIARISATION = -30.0;

struct GuidedScale {
    double dOffsetDb = 0.0; // level on the scale − dBFS
    LevelRange range{GUIDED_LEVEL_MIN, GUIDED_LEVEL_MAX};
    double dFamiliarise = DBFS_FAMILIARISATION;

    double Dbfs(double dLevel) const { return dLevel - dOffsetDb; }
    double LevelOf(double dDbfs) const { return dDbfs + dOffsetDb; }
};

// dOffsetDb: nothing for the dBFS grid. dMaxDbfs: the cap at that frequency.
GuidedScale MakeScale(const double* pOffsetDb, double dMaxDbfs);
// dBFS levels 5 dB apart through dOnGridDbfs, from the quietest the output
// plays to dMaxDbfs: a search that goes on from a threshold found on any grid.
GuidedScale ScaleThrough(double dOnGridDbfs, double dMaxDbfs);
// The highest grid level at or below dLevel.
double GridFloor(double dLevel);
