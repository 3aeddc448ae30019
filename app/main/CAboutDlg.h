#pragma once
// The About box: icon, program name and version. OK, Escape and the close box
// all just close it.
#include "CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;
};
