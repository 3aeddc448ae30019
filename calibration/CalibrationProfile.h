#pragma once
// A calibration profile: one sound output at one system volume, and the offset per
// test frequency that turns its dBFS into dB HL (dB HL = level_dbfs + offset).
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SessionProfile.h"

enum class ECalibrationMethod { Spl, Biological };

// What a profile may hold; a file with any value outside is unreadable.
// A sound server allows more than 100 %; anything beyond this is no volume.
constexpr int VOLUME_PERCENT_MAX = 1000;
// The offsets' range is the session files' (OFFSET_DB_MIN … OFFSET_DB_MAX).
// A listener's threshold lies within what the engine can play.
constexpr double LISTENER_DBFS_MIN = -120.0;
constexpr double LISTENER_DBFS_MAX = 0.0;

// A microphone's offset is the SPL of a full-scale band: every microphone lies
// far within this.
constexpr double MICROPHONE_OFFSET_DB_MIN = 0.0;
constexpr double MICROPHONE_OFFSET_DB_MAX = 200.0;

// The test frequencies a profile may have an offset for.
bool IsProfileFrequency(int nFrequency);

// The room's microphone measured with the same sound level meter: dB SPL = its
// band level in dBFS + dOffsetDb, for the source of that name only.
struct MicrophoneCalibration {
    std::string source;
    double dOffsetDb = 0.0;

    bool operator==(const MicrophoneCalibration&) const = default;
};

struct CalibrationProfile {
    std::string name;
    std::string soundOutput;
    int nVolumePercent = 0;
    ECalibrationMethod method = ECalibrationMethod::Spl;
    std::string createdAt; // ISO 8601 with its offset, as written
    FrequencyTable offsets;
    // Measured at 1000 Hz only; the others assume a flat earphone response.
    bool bEstimatedFrom1000 = false;
    // Absent in older files: circumaural, the earphones the reference table is for.
    EEarphoneType earphone = EEarphoneType::Circumaural;
    // Biological: each listener's thresholds in dBFS; the offsets are their mean.
    std::vector<FrequencyTable> listeners;
    std::optional<MicrophoneCalibration> microphone;
    // Keys this program does not know, written back unchanged.
    nlohmann::json unknownKeys = nlohmann::json::object();

    // What a session measured with this profile records of it.
    SessionProfile ForSession() const;
};

std::string_view CalibrationMethodName(ECalibrationMethod method);
std::string_view EarphoneTypeName(EEarphoneType earphone);

std::string ProfileToJson(const CalibrationProfile& profile);

// A file that is not a valid profile gives no profile and a short Japanese reason;
// reading never throws.
struct ProfileReadResult {
    std::optional<CalibrationProfile> profile;
    std::string error;
};
ProfileReadResult ProfileFromJson(const std::string& text);
