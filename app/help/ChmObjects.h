#pragma once
// Every page and picture of a compiled HTML help file, read in a child process.
// libchm trusts the numbers in the file: one damaged byte can make it divide by
// zero, read far out of bounds or loop. Checking its structure first would only
// cover the faults already known, and the directory and LZX data are read later
// again; a child that crashes or hangs takes nothing with it.
#include <atomic>
#include <map>
#include <string>
#include <vector>

// Keys are the objects' absolute paths in lower case, as libchm looks them up
// without regard to case.
using ChmObjects = std::map<std::string, std::vector<char>>;

// False when the child could not open the file, crashed, ran over its time or
// sent more than a help file can hold, or when pCancelled was set meanwhile
// (the child is then ended within 50 ms); objects is then empty. An object that
// claims more than 16 MiB is left out, the rest still read.
bool ReadChmObjects(const char* path, ChmObjects& objects, const std::atomic<bool>* pCancelled = nullptr);

// The key of objectPath in ChmObjects.
std::string ChmObjectKey(const std::string& objectPath);
