#include "JsonFile.h"

#include <fstream>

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

TextReadResult ReadBoundedText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {std::nullopt, "ファイルを開けません"};
    // One byte past the limit: a file that grows meanwhile is still caught.
    std::string text(MAX_JSON_FILE_BYTES + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad())
        return {std::nullopt, "ファイルを読めません"};
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > MAX_JSON_FILE_BYTES)
        return {std::nullopt, "256 KiB を超えるファイルです"};
    return {std::move(text), {}};
}

JsonReadResult ReadBoundedJsonFile(const std::filesystem::path& path)
{
    const TextReadResult read = ReadBoundedText(path);
    return read.text ? ParseBoundedJson(*read.text) : JsonReadResult{std::nullopt, read.error};
}
