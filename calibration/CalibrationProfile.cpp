#include "CalibrationProfile.h"

#include <charconv>
#include <cmath>

namespace {

constexpr int kFormat = 1;
constexpr const char* kKnownKeys[] = {"format",     "name",       "sound_output",      "volume_percent",
                                      "method",     "created_at", "offsets_db",        "estimated_from_hz",
                                      "listeners",  "earphone",          "microphone"};

using Json = nlohmann::json;

Json TableToJson(const FrequencyTable& table)
{
    Json json = Json::object();
    for (const auto& [nFrequency, dValue] : table)
        json[std::to_string(nFrequency)] = dValue;
    return json;
}

std::optional<int> ParseFrequency(const std::string& key)
{
    int nValue = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), nValue);
    if (error != std::errc() || end != key.data() + key.size() || nValue <= 0)
        return std::nullopt;
    return nValue;
}

std::optional<FrequencyTable> TableFromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    FrequencyTable table;
    for (const auto& [key, value] : json.items()) {
        const std::optional<int> nFrequency = ParseFrequency(key);
        if (!nFrequency || !value.is_number() || !std::isfinite(value.get<double>()))
            return std::nullopt;
        table[*nFrequency] = value.get<double>();
    }
    return table;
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
            listener.is_object() ? TableFromJson(listener.value("thresholds_dbfs", Json())) : std::nullopt;
        if (!table)
            return false;
        profile.listeners.push_back(*table);
    }
    return true;
}

// The fields every profile needs; false when one is missing or of the wrong kind.
bool ReadRequired(const Json& json, CalibrationProfile& profile)
{
    const auto method = ParseMethod(json.value("method", Json()));
    const auto offsets = TableFromJson(json.value("offsets_db", Json()));
    const Json& name = json.value("name", Json());
    const Json& output = json.value("sound_output", Json());
    const Json& volume = json.value("volume_percent", Json());
    const Json& created = json.value("created_at", Json());
    if (!method || !offsets || !name.is_string() || !output.is_string() || !volume.is_number_integer() ||
        !created.is_string())
        return false;
    profile.method = *method;
    profile.offsets = *offsets;
    profile.name = name.get<std::string>();
    profile.soundOutput = output.get<std::string>();
    profile.nVolumePercent = volume.get<int>();
    profile.createdAt = created.get<std::string>();
    return true;
}

std::optional<MicrophoneCalibration> ReadMicrophone(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const Json& source = json.value("source", Json());
    const Json& offset = json.value("offset_db", Json());
    if (!source.is_string() || !offset.is_number() || !std::isfinite(offset.get<double>()))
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
    json["sound_output"] = profile.soundOutput;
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

ProfileReadResult ProfileFromJson(const std::string& text)
{
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return {std::nullopt, "JSON として読めません"};
    if (json.value("format", Json()) != kFormat)
        return {std::nullopt, "形式が違います"};
    CalibrationProfile profile;
    if (!ReadRequired(json, profile))
        return {std::nullopt, "必要な項目がありません"};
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
