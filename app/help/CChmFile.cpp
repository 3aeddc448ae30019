#include "CChmFile.h"

CChmFile::CChmFile(const char* path, const std::atomic<bool>* pCancelled)
    : m_strPath(path), m_bOpen(ReadChmObjects(path, m_objects, pCancelled))
{
}

bool CChmFile::IsOpen() const
{
    return m_bOpen;
}

bool CChmFile::Read(const std::string& objectPath, std::vector<char>& content) const
{
    const auto it = m_objects.find(ChmObjectKey(objectPath));
    if (it == m_objects.end())
        return false;
    content = it->second;
    return true;
}
