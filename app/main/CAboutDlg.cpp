#include "CAboutDlg.h"

#include "Resources.h"

CAboutDlg::CAboutDlg() : CDialog(*FindDialogTemplate(IDD_ABOUTBOX)) {}

CAboutDlg::~CAboutDlg() = default;
