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

// What the settings dialog and the direction box can write. A loaded field
// outside these is damage and takes its default.
inline constexpr std::int32_t SAMPLE_RATE_44100 = 44100;
inline constexpr std::int32_t SAMPLE_RATE_48000 = 48000;
inline constexpr std::int32_t INTERVAL_MIN = 100;
inline constexpr std::int32_t INTERVAL_MAX = 1000;

static_assert(sizeof(SetupData) == 12, "the settings file is the 12-byte image of SetupData");
