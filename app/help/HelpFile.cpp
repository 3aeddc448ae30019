#include "HelpFile.h"

#include <QCoreApplication>
#include <cstring>
#include <filesystem>
#include <string>

#include "DataFolder.h"

namespace {

constexpr const char* kHelpFileName = "Velmora.chm";

BOOL FindIn(const std::string& strDir, char* szPath)
{
    szPath[0] = '\0';
    if (strDir.empty() || strDir.size() >= static_cast<size_t>(MAX_PATH))
        return FALSE;
    std::memcpy(szPath, strDir.c_str(), strDir.size() + 1);
    return AppendPathName(szPath, kHelpFileName) && FileExists(szPath);
}

// The installed layout is fixed relative to the program, so a package that
// moves the whole prefix still finds its help.
std::string InstalledHelpDir(const char* szProgramDir)
{
    if (szProgramDir[0] == '\0')
        return {};
    return (std::filesystem::path(szProgramDir) / VELMORA_HELP_DIR_FROM_BIN).lexically_normal().string();
}

} // namespace

BOOL FindHelpFile(const char* szCurrentDir, const char* szProgramDir, char* szPath)
{
    if (FindIn(szProgramDir, szPath) || FindIn(InstalledHelpDir(szProgramDir), szPath) ||
        FindIn(szCurrentDir, szPath))
        return TRUE;
    szPath[0] = '\0';
    return FALSE;
}

BOOL FindHelpFile(const char* szCurrentDir, char* szPath)
{
    const std::string strProgramDir = QCoreApplication::applicationDirPath().toStdString();
    return FindHelpFile(szCurrentDir, strProgramDir.c_str(), szPath);
}
