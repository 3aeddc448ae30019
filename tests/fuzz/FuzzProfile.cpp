// The profile reader: an accepted profile holds only values within their ranges,
// and what it writes back reads the same.
#include <cstdint>
#include <string>

#include "CalibrationProfile.h"
#include "FuzzCheck.h"
#include "TimeText.h"

namespace {

void CheckTable(const FrequencyTable& table, double dMin, double dMax)
{
    for (const auto& [nFrequency, dValue] : table) {
        FUZZ_CHECK(IsProfileFrequency(nFrequency));
        FUZZ_CHECK(dValue >= dMin && dValue <= dMax);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ProfileReadResult read = ProfileFromJson(std::string(reinterpret_cast<const char*>(data), size));
    if (!read.profile) {
        FUZZ_CHECK(!read.error.empty());
        return 0;
    }
    const CalibrationProfile& profile = *read.profile;
    FUZZ_CHECK(profile.nVolumePercent >= 0 && profile.nVolumePercent <= VOLUME_PERCENT_MAX);
    FUZZ_CHECK(ParseIsoTime(profile.createdAt));
    CheckTable(profile.offsets, OFFSET_DB_MIN, OFFSET_DB_MAX);
    for (const FrequencyTable& listener : profile.listeners)
        CheckTable(listener, LISTENER_DBFS_MIN, LISTENER_DBFS_MAX);
    FUZZ_CHECK(!profile.microphone || (profile.microphone->dOffsetDb >= MICROPHONE_OFFSET_DB_MIN &&
                                       profile.microphone->dOffsetDb <= MICROPHONE_OFFSET_DB_MAX));
    const std::string written = ProfileToJson(profile);
    const ProfileReadResult again = ProfileFromJson(written);
    FUZZ_CHECK(again.profile);
    FUZZ_CHECK(again.profile->soundOutput == profile.soundOutput);
    FUZZ_CHECK(ProfileToJson(*again.profile) == written);
    return 0;
}
