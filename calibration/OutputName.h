#pragma once
// A sound output's name as the files keep it. ALSA's description can hold bytes
// that are not UTF-8 ("Caf\xe9 Audio"); JSON cannot hold them, and a replaced
// name would never match its output again, so such a name also goes in as hex.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

bool IsUtf8(std::string_view text);

// "sound_output", and "sound_output_bytes" in hex when the name is not UTF-8.
void OutputNameToJson(const std::string& name, nlohmann::json& json);
// The name's bytes; nothing when neither key holds a valid name.
std::optional<std::string> OutputNameFromJson(const nlohmann::json& json);

// A key for a JSON object that is the same for the same bytes and never replaced.
std::string OutputKey(const std::string& name);
