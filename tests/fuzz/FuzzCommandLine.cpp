// The command line: arguments separated by NUL bytes. The program either runs
// with options it knows, or exits with the status and text it promises.
#include <cstdint>

#include <QStringList>

#include "CCommandLine.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList arguments{QStringLiteral("velmora")};
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!bytes.isEmpty()) {
        for (const QByteArray& argument : bytes.split('\0'))
            arguments << QString::fromLocal8Bit(argument);
    }
    const CCommandLine line(arguments);
    const int nExit = line.ExitCode();
    FUZZ_CHECK(nExit == CCommandLine::kRun || nExit == 0 || nExit == CCommandLine::kExitUsage);
    FUZZ_CHECK((nExit == 0) == !line.Output().isEmpty());
    FUZZ_CHECK((nExit == CCommandLine::kExitUsage) == !line.Error().isEmpty());
    if (nExit == CCommandLine::kRun) {
        const QStringList known{QStringLiteral("--guided"), QStringLiteral("--results"), QStringLiteral("--"),
                                QStringLiteral("-guided"), QStringLiteral("-results")};
        for (qsizetype i = 1; i < arguments.size(); ++i)
            FUZZ_CHECK(known.contains(arguments[i]));
    }
    return 0;
}
