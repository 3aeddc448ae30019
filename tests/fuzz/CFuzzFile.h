#pragma once
// For readers that take a path: one file of this process's own, rewritten with
// each input, removed at exit.
#include <cstddef>
#include <cstdint>
#include <filesystem>

class CFuzzFile {
public:
    CFuzzFile();
    ~CFuzzFile();
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    // Replaces the file's contents; its path stays the same.
    const std::filesystem::path& Write(const std::uint8_t* data, std::size_t size) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};
