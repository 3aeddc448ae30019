#pragma once
// The application object: sets the window system up and runs the main window
// modally; the program ends when that window closes.
#include "StartOptions.h"
#include "Types.h"

class CVelmoraDlg;

class CVelmoraApp {
public:
    CVelmoraApp();
    virtual ~CVelmoraApp();

    // Reads the command line; --help, --version or a line it does not
    // understand end the program here, before any window system is needed.
    // Otherwise keeps the command line for the window system and runs InitInstance.
    int Run(int argc, char** argv);
    // Always FALSE: the modal run of the main window was the whole program.
    BOOL InitInstance();

    CVelmoraDlg* m_pMainWnd;

private:
    int m_argc;
    char** m_argv;
    StartOptions m_startOptions;
};

extern CVelmoraApp theApp;
