#pragma once
// The application object: sets the window system up and runs the main window
// modally; the program ends when that window closes.
#include "Types.h"

class CVelmoraDlg;

class CVelmoraApp {
public:
    CVelmoraApp();
    virtual ~CVelmoraApp();

    // Keeps the command line for the window system, then runs InitInstance.
    int Run(int argc, char** argv);
    // Always FALSE: the modal run of the main window was the whole program.
    BOOL InitInstance();

    CVelmoraDlg* m_pMainWnd;

private:
    int m_argc;
    char** m_argv;
};

extern CVelmoraApp theApp;
