#include "CProfilePicks.h"

#include <map>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "DurableFile.h"
#include "JsonFile.h"
#include "OutputName.h"

namespace {

using Json = nlohmann::json;

std::string Text(const Json& json, const char* key)
{
    const Json& value = json.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The picks alone, output by output; anything else reads as no picks at all: a
// pick is only a preference. Only names are taken, never whole values, so that
// nothing of a damaged file is carried on.
std::map<std::string, ProfileKey> ReadFile(const std::filesystem::path& file)
{
    const JsonReadResult read = ReadBoundedJsonFile(file);
    std::map<std::string, ProfileKey> picks;
    if (!read.json || !read.json->is_object() || !read.json->contains("picks"))
        return picks;
    const Json& all = (*read.json)["picks"];
    if (!all.is_object())
        return picks;
    for (const auto& [output, pick] : all.items()) {
        if (pick.is_object())
            picks[output] = {Text(pick, "name"), Text(pick, "created_at")};
    }
    return picks;
}

} // namespace

CProfilePicks::CProfilePicks(std::filesystem::path file) : m_file(std::move(file)) {}

ProfileKey CProfilePicks::PickFor(const std::string& soundOutput) const
{
    if (m_file.empty())
        return {};
    const std::map<std::string, ProfileKey> picks = ReadFile(m_file);
    const auto it = picks.find(OutputKey(soundOutput));
    return it == picks.end() ? ProfileKey{} : it->second;
}

bool CProfilePicks::SetPick(const std::string& soundOutput, const ProfileKey& pick) const
{
    if (m_file.empty())
        return false;
    std::map<std::string, ProfileKey> picks = ReadFile(m_file);
    picks[OutputKey(soundOutput)] = pick;
    Json all = Json::object();
    for (const auto& [output, key] : picks)
        all[output] = {{"name", key.name}, {"created_at", key.createdAt}};
    const Json json = {{"picks", all}};
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    // ensure_ascii off: names stay readable Japanese in the file.
    return !error && WriteFileDurably(m_file, json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}
