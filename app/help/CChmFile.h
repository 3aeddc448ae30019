#pragma once
// Read-only access to the pages and pictures inside a compiled HTML help file.
// The whole file is read once, away from the program (see ChmObjects.h), so a
// damaged file can only fail to open.
#include <string>
#include <vector>

#include "ChmObjects.h"

class CChmFile {
public:
    // IsOpen() tells whether path named a readable, undamaged help file.
    // pCancelled: when set meanwhile, the read ends early and nothing is open.
    explicit CChmFile(const char* path, const std::atomic<bool>* pCancelled = nullptr);
    virtual ~CChmFile() = default;
    CChmFile(const CChmFile&) = delete;
    CChmFile& operator=(const CChmFile&) = delete;

    bool IsOpen() const;
    // objectPath is absolute inside the file ("/index.htm"). False when the
    // file holds no such object or claims more than 16 MiB for it.
    bool Read(const std::string& objectPath, std::vector<char>& content) const;

    std::string m_strPath;

private:
    ChmObjects m_objects;
    bool m_bOpen;
};
