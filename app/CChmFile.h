#pragma once
// Read-only access to the pages and pictures inside a compiled HTML help file.
#include <string>
#include <vector>

struct chmFile;

class CChmFile {
public:
    // IsOpen() tells whether path named a readable help file.
    explicit CChmFile(const char* path);
    virtual ~CChmFile();
    CChmFile(const CChmFile&) = delete;
    CChmFile& operator=(const CChmFile&) = delete;

    bool IsOpen() const;
    // objectPath is absolute inside the file ("/index.htm"). False when the
    // file holds no such object, claims more than 16 MiB for it, or it cannot
    // be read whole.
    bool Read(const std::string& objectPath, std::vector<char>& content) const;

    std::string m_strPath;

private:
    chmFile* m_pFile;
};
