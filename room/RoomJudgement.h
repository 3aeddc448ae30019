#pragma once
// The room check's verdict on ten seconds of listening. With a calibrated
// microphone each band is held against the ambient limits and the verdict says
// how far the room is above them; without one only the bands are shown, and
// a noise that comes and goes is pointed out.
#include <array>
#include <map>
#include <optional>

#include "CBandHistory.h"
#include "RoomBands.h"

enum class ERoomVerdict {
    Quiet,         // 静か: every band within its limit
    SomewhatNoisy, // やや騒がしい: at most 10 dB over, or (relative) a noise that comes and goes
    Noisy,         // 騒がしい: more than 10 dB over
    Unjudged,      // no calibration and a steady noise: nothing to say of its loudness
};

struct RoomJudgement {
    ERoomVerdict verdict = ERoomVerdict::Unjudged;
    // Calibrated: each band's limit in the microphone's dBFS.
    std::array<std::optional<double>, ROOM_BANDS> limitDbfs{};
    // Calibrated: per test frequency, the lowest hearing level the room lets a
    // threshold be measured at (0 in a room within the limits).
    std::map<int, double> validFromDbHl;
};

// dSpreadDb: the largest change of any band between the check's seconds.
// dMicOffsetDb: dB SPL = dBFS + offset, from the microphone's calibration.
RoomJudgement JudgeRoom(const BandLevels& levels, double dSpreadDb, int nRate, std::optional<double> dMicOffsetDb);

// The largest change of any band between the whole seconds of [nFromNs, nToNs].
double BandSpreadDb(const CBandHistory& history, std::int64_t nFromNs, std::int64_t nToNs, int nRate);

// A change this large is a noise that comes and goes; the watch repeats a trial it spoils.
constexpr double ROOM_CHANGE_DB = 10.0;
