#include "JsonFile.h"

namespace {

using Json = nlohmann::json;

const char* const kNotJson = "JSON として読めません";

} // namespace

JsonReadResult ParseBoundedJson(const std::string& text)
{
    // The parser itself keeps its own stack; returning false drops a value, so a
    // deep one never becomes part of the document, and the flag refuses it whole.
    bool bTooDeep = false;
    const Json::parser_callback_t bound = [&bTooDeep](int nDepth, Json::parse_event_t, Json&) {
        bTooDeep |= nDepth > MAX_JSON_DEPTH;
        return !bTooDeep;
    };
    Json json = Json::parse(text, bound, false);
    if (bTooDeep)
        return {std::nullopt, "入れ子が深すぎます"};
    if (json.is_discarded())
        return {std::nullopt, kNotJson};
    return {std::move(json), {}};
}

BoundedFileText ReadBoundedText(const std::filesystem::path& path)
{
    return ReadBoundedFile(path, MAX_JSON_FILE_BYTES, "256 KiB を超えるファイルです");
}

JsonReadResult ReadBoundedJsonFile(const std::filesystem::path& path)
{
    const BoundedFileText read = ReadBoundedText(path);
    return read.text ? ParseBoundedJson(*read.text) : JsonReadResult{std::nullopt, read.error};
}
