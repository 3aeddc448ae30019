#pragma once
// What the command line asks the main window to do once it is up.

struct StartOptions {
    bool bGuided = false;
    bool bResults = false;
};
