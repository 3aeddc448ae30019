#include "CalibrationProfile.h"

#include <charconv>

#include "JsonFile.h"
#include "OutputName.h"
#include "ResultRecord.h"
#include "TimeText.h"

namespace {

constexpr int kFormat = 1;
constexpr const char* kKnownKeys[] = {"format",     "name",       "sound_output",      "volume_percent",
                                      "method",     "created_at", "offsets_db",        "estimated_from_hz",
                                      "listeners",  "sound_output_bytes", "earphone", "microphone"};

using Json = nlohmann::json;

Json TableToJson(const FrequencyTable& table)
{
    Json json = Json::object();
    for (const auto& [nFrequency, dValue] : table)
        json[std::to_string(nFrequency)] = dValue;
    return json;
}

// Only a test frequency, written as the program writes it ("1000", never "01000").
std::optional<int> ParseFrequency(const std::string& key)
{
    int nValue = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), nValue);
    if (error != std::errc() || end != key.data() + key.size() || !IsProfileFrequency(nValue) ||
        std::to_string(nValue) != key)
        return std::nullopt;
    return nValue;
}

struct ValueRange {
    double dMin;
    double dMax;
};

std::optional<FrequencyTable> TableFromJson(const Json& json, ValueRange range)
{
    if (!json.is_object())
        return std::nullopt;
    FrequencyTable table;
    for (const auto& [key, value] : json.items()) {
        const std::optional<int> nFrequency = ParseFrequency(key);
        if (!nFrequency || !value.is_number())
            return std::nullopt;
        const double dValue = value.get<double>();
        if (!(dValue >= range.dMin && dValue <= range.dMax))
            return std::nullopt;
        table[*nFrequency] = dValue;
    }
    return table;
}

// An integer of 0 … VOLUME_PERCENT_MAX; get<int>() would wrap a larger one.
std::optional<int> ParseVolume(const Json& json)
{
    if (json.is_number_unsigned() && json.get<std::uint64_t>() <= VOLUME_PERCENT_MAX)
        return static_cast<int>(json.get<std::uint64_t>());
    return std::nullopt;
}

std::optional<ECalibrationMethod> ParseMethod(const Json& json)
{
    if (json == "spl")
        return ECalibrationMethod::Spl;
    if (json == "biological")
        return ECalibrationMethod::Biological;
    return std::nullopt;
}

std::optional<EEarphoneType> ParseEarphone(const Json& json)
{
    for (const EEarphoneType type : {EEarphoneType::Circumaural, EEarphoneType::SupraAural, EEarphoneType::Insert}) {
        if (json == EarphoneTypeName(type))
            return type;
    }
    return std::nullopt;
}

bool ReadListeners(const Json& json, CalibrationProfile& profile)
{
    if (!json.is_array())
        return false;
    for (const Json& listener : json) {
        const auto table =
            listener.is_object()
                ? TableFromJson(listener.value("thresholds_dbfs", Json()), {LISTENER_DBFS_MIN, LISTENER_DBFS_MAX})
                : std::nullopt;
        if (!table)
            return false;
        profile.listeners.push_back(*table);
    }
    return true;
}

bool IsTime(const Json& json)
{
    return json.is_string() && ParseIsoTime(json.get<std::string>()).has_value();
}

// The fields every profile needs; false when one is missing, of the wrong kind
// or out of its range.
bool ReadRequired(const Json& json, CalibrationProfile& profile)
{
    const auto method = ParseMethod(json.value("method", Json()));
    const auto offsets = TableFromJson(json.value("offsets_db", Json()), {OFFSET_DB_MIN, OFFSET_DB_MAX});
    const Json& name = json.value("name", Json());
    const auto output = OutputNameFromJson(json);
    const auto volume = ParseVolume(json.value("volume_percent", Json()));
    const Json& created = json.value("created_at", Json());
    if (!method || !offsets || !name.is_string() || !output || !volume || !IsTime(created))
        return false;
    profile.method = *method;
    profile.offsets = *offsets;
    profile.name = name.get<std::string>();
    profile.soundOutput = *output;
    profile.nVolumePercent = *volume;
    profile.createdAt = created.get<std::string>();
    return true;
}

std::optional<MicrophoneCalibration> ReadMicrophone(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const Json& source = json.value("source", Json());
    const Json& offset = json.value("offset_db", Json());
    if (!source.is_string() || !offset.is_number() || !(offset.get<double>() >= MICROPHONE_OFFSET_DB_MIN &&
                                                         offset.get<double>() <= MICROPHONE_OFFSET_DB_MAX))
        return std::nullopt;
    return MicrophoneCalibration{source.get<std::string>(), offset.get<double>()};
}

} // namespace

SessionProfile CalibrationProfile::ForSession() const
{
    return {name, std::string(CalibrationMethodName(method)), createdAt, offsets, earphone};
}

std::string_view CalibrationMethodName(ECalibrationMethod method)
{
    return method == ECalibrationMethod::Spl ? "spl" : "biological";
}

std::string_view EarphoneTypeName(EEarphoneType earphone)
{
    switch (earphone) {
    case EEarphoneType::SupraAural:
        return "supra_aural";
    case EEarphoneType::Insert:
        return "insert";
    case EEarphoneType::Circumaural:
        break;
    }
    return "circumaural";
}

std::string ProfileToJson(const CalibrationProfile& profile)
{
    Json json = profile.unknownKeys.is_object() ? profile.unknownKeys : Json::object();
    json["format"] = kFormat;
    json["name"] = profile.name;
    OutputNameToJson(profile.soundOutput, json);
    json["volume_percent"] = profile.nVolumePercent;
    json["method"] = CalibrationMethodName(profile.method);
    json["created_at"] = profile.createdAt;
    json["offsets_db"] = TableToJson(profile.offsets);
    json["earphone"] = EarphoneTypeName(profile.earphone);
    if (profile.bEstimatedFrom1000)
        json["estimated_from_hz"] = 1000;
    if (!profile.listeners.empty()) {
        Json listeners = Json::array();
        for (const FrequencyTable& listener : profile.listeners)
            listeners.push_back({{"thresholds_dbfs", TableToJson(listener)}});
        json["listeners"] = listeners;
    }
    if (profile.microphone)
        json["microphone"] = {{"source", profile.microphone->source}, {"offset_db", profile.microphone->dOffsetDb}};
    // ensure_ascii off: names stay readable Japanese in the file.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool IsProfileFrequency(int nFrequency)
{
    // 6000 Hz is a test frequency of the guided test, beside the channels' ten.
    return BandOfFrequency(nFrequency).has_value() || nFrequency == 6000;
}

ProfileReadResult ProfileFromJson(const std::string& text)
{
    JsonReadResult parsed = ParseBoundedJson(text);
    if (!parsed.json)
        return {std::nullopt, parsed.error};
    const Json& json = *parsed.json;
    if (!json.is_object())
        return {std::nullopt, "JSON として読めません"};
    if (json.value("format", Json()) != kFormat)
        return {std::nullopt, "形式が違います"};
    CalibrationProfile profile;
    if (!ReadRequired(json, profile))
        return {std::nullopt, "必要な項目がないか、値が範囲外です"};
    profile.bEstimatedFrom1000 = json.value("estimated_from_hz", Json()) == 1000;
    if (json.contains("earphone")) {
        const std::optional<EEarphoneType> earphone = ParseEarphone(json["earphone"]);
        if (!earphone)
            return {std::nullopt, "イヤホンの種類が読めません"};
        profile.earphone = *earphone;
    }
    if (json.contains("listeners") && !ReadListeners(json["listeners"], profile))
        return {std::nullopt, "聴取者のデータが壊れています"};
    if (json.contains("microphone") && !(profile.microphone = ReadMicrophone(json["microphone"])))
        return {std::nullopt, "マイクの校正が壊れています"};
    for (const auto& [key, value] : json.items())
        profile.unknownKeys[key] = value;
    for (const char* key : kKnownKeys)
        profile.unknownKeys.erase(key);
    return {std::move(profile), {}};
}
