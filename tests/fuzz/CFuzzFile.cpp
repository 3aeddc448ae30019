#include "CFuzzFile.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzCheck.h"

CFuzzFile::CFuzzFile()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    m_folder = pattern;
    m_file = m_folder / "input";
}

CFuzzFile::~CFuzzFile()
{
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

const std::filesystem::path& CFuzzFile::Write(const std::uint8_t* data, std::size_t size) const
{
    std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
    return m_file;
}
