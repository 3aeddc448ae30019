#pragma once
// Whole-file rewrites that never leave a half-written file behind.
#include <filesystem>
#include <string>

// Writes a temporary file beside the target, syncs it and renames it over the
// target. False when any step fails; the target's earlier contents then stay.
bool WriteFileDurably(const std::filesystem::path& target, const std::string& text);
