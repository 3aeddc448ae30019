#include "CVelmoraApp.h"

#include <QApplication>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "CCommandLine.h"
#include "CDisplayGuard.h"
#include "CQtMessageBox.h"
#include "CMicrophone.h"
#include "CVelmoraDlg.h"
#include "QtTranslation.h"
#include "WindowPlaces.h"

CVelmoraApp theApp;

CVelmoraApp::CVelmoraApp() : m_pMainWnd(nullptr), m_argc(0), m_argv(nullptr) {}

CVelmoraApp::~CVelmoraApp() = default;

int CVelmoraApp::Run(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CCommandLine commandLine(arguments);
    if (commandLine.ExitCode() != CCommandLine::kRun) {
        std::fputs(commandLine.Output().toUtf8().constData(), stdout);
        std::fputs(commandLine.Error().toUtf8().constData(), stderr);
        return commandLine.ExitCode();
    }
    m_startOptions = commandLine.Options();
    m_argc = argc;
    m_argv = argv;
    InitInstance();
    return 0;
}

BOOL CVelmoraApp::InitInstance()
{
    auto guard = std::make_unique<CDisplayGuard>();
    QApplication app(m_argc, m_argv);
    guard.reset();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    UseWindowPlaces();
    // Ties the windows to the installed menu entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
    QTranslator qtTranslator;
    InstallQtTranslation(qtTranslator);
    CQtMessageBox::Install();
    {
        CMicrophone microphone; // outlives the windows that listen through it
        CVelmoraDlg dlg;
        m_pMainWnd = &dlg;
        dlg.m_startOptions = m_startOptions;
        dlg.m_pMicrophone = &microphone;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    // Boxes after this point have no window system to appear in.
    SetMessageBoxPresenter(nullptr);
    return FALSE;
}
