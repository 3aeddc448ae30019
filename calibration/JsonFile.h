#pragma once
// JSON from outside the program, read within bounds: a file is only read when it is
// small, and a document only kept when it is shallow. A deep one would overflow the
// stack when it is copied or written back, at every start of the program.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "BoundedFile.h"

// A profile or the picks file is a few kilobytes; anything this large is neither.
constexpr std::uintmax_t MAX_JSON_FILE_BYTES = 256 * 1024;
// Neither file nests deeper than four levels; keys of other programs get some room.
constexpr int MAX_JSON_DEPTH = 32;

struct JsonReadResult {
    std::optional<nlohmann::json> json;
    std::string error; // short Japanese reason when there is no document
};

// A document nested deeper than MAX_JSON_DEPTH is refused like damaged text.
JsonReadResult ParseBoundedJson(const std::string& text);
// A file larger than MAX_JSON_FILE_BYTES is not read.
BoundedFileText ReadBoundedText(const std::filesystem::path& path);
JsonReadResult ReadBoundedJsonFile(const std::filesystem::path& path);
