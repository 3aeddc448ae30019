#pragma once
// The program's command line, read before any window system is needed, so
// that --help and --version work without a display or a sound server.
#include <QString>
#include <QStringList>

#include "StartOptions.h"

class CCommandLine {
public:
    // Exit codes: 0 after --help or --version, 2 for a line the program does not understand.
    static constexpr int kExitUsage = 2;
    static constexpr int kRun = -1;

    // arguments[0] is the program's name.
    explicit CCommandLine(const QStringList& arguments);

    // kRun when the program should start, else the status to exit with at once.
    int ExitCode() const { return m_nExitCode; }
    // For standard output and standard error before such an exit.
    const QString& Output() const { return m_strOutput; }
    const QString& Error() const { return m_strError; }
    const StartOptions& Options() const { return m_options; }

    static QString UsageText();

private:
    void Refuse(const QString& strProblem);

    int m_nExitCode = kRun;
    QString m_strOutput;
    QString m_strError;
    StartOptions m_options;
};
