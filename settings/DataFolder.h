#pragma once
// The per-user data folder and the path helpers around it. Paths live in
// MAX_PATH-byte buffers; nothing here ever writes past one.
#include "Types.h"

// Writes "<application-data folder>/vlm" into buffer (MAX_PATH bytes) and creates
// it with its parents when nothing of that name exists. The application-data
// folder is $XDG_CONFIG_HOME, else $HOME/.config; unset, empty or relative values
// do not count. When neither gives a folder, or the result would not fit, the
// buffer is left empty and nothing is created: an empty path opens no file.
void GetDataFolder(char* buffer);

// Creates every level of an absolute folder path, from the root down; levels
// that exist already, and any other failure, are passed over silently.
void CreateFolderPath(const char* path);

// 1 when path names a regular file that can be opened for reading, else 0.
int FileExists(const char* path);

// Appends "/" (unless buffer already ends in one) and name to buffer (MAX_PATH
// bytes). An empty buffer or a result that would not fit empties the buffer and
// returns FALSE, so that the caller never opens a truncated path.
BOOL AppendPathName(char* buffer, const char* name);
