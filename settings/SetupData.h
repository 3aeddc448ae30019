#pragma once
// The three settings kept between runs. The settings file is this record's
// 12-byte little-endian image, so nothing may be added, reordered or padded.
#include <cstdint>

struct SetupData {
    std::int32_t nSampleRate; // Hz
    std::int32_t nInterval;   // ms, one tick of the presentation timer
    std::int32_t nStep;       // slider steps per automatic level update

    friend bool operator==(const SetupData&, const SetupData&) = default;
};

static_assert(sizeof(SetupData) == 12, "the settings file is the 12-byte image of SetupData");
