#pragma once
// Where the help file is, wherever the program was started from: beside the
// program (a build tree), then the copy installed with it
// (<prefix>/share/velmora), then the working directory of the start-up.
#include "Types.h"

// Writes the path of the help file into szPath (MAX_PATH bytes): the one in
// szProgramDir, the folder the running program lies in, when it exists, else
// the installed one found from there, else the one in szCurrentDir. FALSE,
// with szPath empty, when none exists or a path would not fit.
BOOL FindHelpFile(const char* szCurrentDir, const char* szProgramDir, char* szPath);

// The same from the running program's own folder.
BOOL FindHelpFile(const char* szCurrentDir, char* szPath);
