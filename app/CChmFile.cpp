#include "CChmFile.h"

#include <chm_lib.h>

#include <new>
#include <stdexcept>

namespace {

// A help page or picture is some kilobytes; far beyond that is damage.
constexpr LONGUINT64 kMaxObjectLength = 16 * 1024 * 1024;

} // namespace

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
    // The length comes from the file: a damaged one must not make us try to
    // allocate whatever it claims.
    if (info.length > kMaxObjectLength)
        return false;
    try {
        content.resize(static_cast<size_t>(info.length));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    if (info.length == 0)
        return true;
    const LONGINT64 got = chm_retrieve_object(m_pFile, &info, reinterpret_cast<unsigned char*>(content.data()), 0,
                                              static_cast<LONGINT64>(info.length));
    return got == static_cast<LONGINT64>(info.length);
}
