#include "CProfilePicks.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "DurableFile.h"

namespace {

using Json = nlohmann::json;

// Anything but an object reads as no picks at all: a pick is only a preference.
Json ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Json json = Json::parse(text.str(), nullptr, false);
    return json.is_object() ? json : Json::object();
}

std::string Text(const Json& json, const char* key)
{
    const Json& value = json.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

} // namespace

CProfilePicks::CProfilePicks(std::filesystem::path file) : m_file(std::move(file)) {}

ProfileKey CProfilePicks::PickFor(const std::string& soundOutput) const
{
    if (m_file.empty())
        return {};
    const Json json = ReadFile(m_file);
    const Json& picks = json.value("picks", Json());
    if (!picks.is_object() || !picks.contains(soundOutput) || !picks[soundOutput].is_object())
        return {};
    const Json& pick = picks[soundOutput];
    return {Text(pick, "name"), Text(pick, "created_at")};
}

bool CProfilePicks::SetPick(const std::string& soundOutput, const ProfileKey& pick) const
{
    if (m_file.empty())
        return false;
    Json json = ReadFile(m_file);
    if (!json["picks"].is_object())
        json["picks"] = Json::object();
    json["picks"][soundOutput] = {{"name", pick.name}, {"created_at", pick.createdAt}};
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    // ensure_ascii off: names stay readable Japanese in the file.
    return !error && WriteFileDurably(m_file, json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}
