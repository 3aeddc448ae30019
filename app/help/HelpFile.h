#pragma once
// Where the help file is. The working directory of the start-up comes first, as
// it always has; a program started from the desktop's menu has $HOME there, so
// the copy installed with the program (<prefix>/share/velmora) comes next.
#include "Types.h"

// Writes the path of the help file into szPath (MAX_PATH bytes): the one in
// szCurrentDir when it exists, else the installed one found from szProgramDir,
// the folder the running program lies in. FALSE, with szPath empty, when
// neither exists or a path would not fit.
BOOL FindHelpFile(const char* szCurrentDir, const char* szProgramDir, char* szPath);

// The same from the running program's own folder.
BOOL FindHelpFile(const char* szCurrentDir, char* szPath);
