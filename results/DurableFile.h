#pragma once
// Whole-file writes that never leave a half-written file behind, each through a
// temporary file of its own, so that two programs never write through one name.
#include <filesystem>
#include <string>

// Writes text into a new file "<folder>/<prefix>XXXXXX.tmp" and syncs it; sets
// name to its path. False when any step fails; nothing is then left behind.
bool WriteTemporary(const std::filesystem::path& folder, const std::string& prefix, const std::string& text,
                    std::string& name);

// The rename of a file into the folder is only durable once the folder's entry is on disk too.
void SyncFolder(const std::filesystem::path& folder);

// Writes a temporary file beside the target, syncs it and renames it over the
// target. False when any step fails; the target's earlier contents then stay.
bool WriteFileDurably(const std::filesystem::path& target, const std::string& text);
