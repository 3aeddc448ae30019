#include "CChmFile.h"

#include <chm_lib.h>

CChmFile::CChmFile(const char* path)
    : m_strPath(path), m_pFile(chm_open(path))
{
}

CChmFile::~CChmFile()
{
    if (m_pFile != nullptr)
        chm_close(m_pFile);
}

bool CChmFile::IsOpen() const
{
    return m_pFile != nullptr;
}

bool CChmFile::Read(const std::string& objectPath, std::vector<char>& content) const
{
    chmUnitInfo info {};
    if (m_pFile == nullptr || chm_resolve_object(m_pFile, objectPath.c_str(), &info) != CHM_RESOLVE_SUCCESS)
        return false;
    content.resize(static_cast<size_t>(info.length));
    if (info.length == 0)
        return true;
    const LONGINT64 got = chm_retrieve_object(m_pFile, &info, reinterpret_cast<unsigned char*>(content.data()), 0,
                                              static_cast<LONGINT64>(info.length));
    return got == static_cast<LONGINT64>(info.length);
}
