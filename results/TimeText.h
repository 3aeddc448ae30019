#pragma once
// Times as the session files write them.
#include <ctime>
#include <optional>
#include <string>

// ISO 8601 in local time with its offset, e.g. 2026-12-16T11:15:00+01:00.
std::string IsoLocalTime(std::time_t time);
// Reads a time exactly as IsoLocalTime writes it; any other text, or a date
// that does not exist, gives nothing.
std::optional<std::time_t> ParseIsoTime(const std::string& text);
// The session file's stem: the time in UTC, e.g. 20261216T101500Z.
std::string UtcStamp(std::time_t time);
