#pragma once
// A whole file read only when it is small: files from outside the program are
// never read past the size the program's own files can have.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct BoundedFileText {
    std::optional<std::string> text;
    std::string error; // short Japanese reason when there is no text
};

// The file's bytes when it holds at most nMaxBytes; otherwise tooLarge is the error.
BoundedFileText ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t nMaxBytes,
                                const std::string& tooLarge);
