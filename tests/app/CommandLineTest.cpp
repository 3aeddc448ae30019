#include <algorithm>

#include <gtest/gtest.h>

#include "CCommandLine.h"

namespace {

CCommandLine Parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("velmora"));
    return CCommandLine(arguments);
}

} // namespace

TEST(CommandLineTest, StartOptionsReachTheWindow)
{
    struct Case {
        QStringList arguments;
        bool bGuided;
        bool bResults;
    } const cases[] = {
        {{}, false, false},
        {{QStringLiteral("--results")}, false, true},
        {{QStringLiteral("--guided")}, true, false},
        {{QStringLiteral("--guided"), QStringLiteral("--results")}, true, true},
        {{QStringLiteral("-results")}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CCommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.ExitCode(), CCommandLine::kRun);
        EXPECT_EQ(line.Options().bGuided, c.bGuided);
        EXPECT_EQ(line.Options().bResults, c.bResults);
        EXPECT_TRUE(line.Output().isEmpty());
        EXPECT_TRUE(line.Error().isEmpty());
    }
}

TEST(CommandLineTest, VersionAndHelpPrintAndExitZero)
{
    const CCommandLine version = Parse({QStringLiteral("--version")});
    EXPECT_EQ(version.ExitCode(), 0);
    EXPECT_EQ(version.Output(), QStringLiteral("velmora " VELMORA_VERSION "\n"));
    EXPECT_TRUE(version.Error().isEmpty());

    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const CCommandLine help = Parse({QStringLiteral("--results"), option});
        EXPECT_EQ(help.ExitCode(), 0);
        EXPECT_EQ(help.Output(), CCommandLine::UsageText());
        EXPECT_TRUE(help.Error().isEmpty());
    }
    // Every option has its own line in the usage text.
    const QStringList lines = CCommandLine::UsageText().split(QLatin1Char('\n'));
    for (const char* option : {"--guided", "--results", "--help", "--version"}) {
        const auto count = std::count_if(lines.begin(), lines.end(), [option](const QString& line) {
            return line.trimmed().startsWith(QLatin1String("-")) && line.contains(QLatin1String(option));
        });
        EXPECT_EQ(count, 1) << option;
    }
}

TEST(CommandLineTest, WhatItDoesNotUnderstandExitsTwoWithAHint)
{
    struct Case {
        QStringList arguments;
        const char* problem;
    } const cases[] = {
        {{QStringLiteral("--colour")}, "velmora: 不明なオプションです: --colour\n"},
        {{QStringLiteral("-x")}, "velmora: 不明なオプションです: -x\n"},
        {{QStringLiteral("--results=yes")}, "velmora: このオプションは値を取りません: --results=yes\n"},
        {{QStringLiteral("--guided"), QStringLiteral("extra")}, "velmora: 余分な引数です: extra\n"},
        // A line that also asks for help is still refused: the mistake is shown first.
        {{QStringLiteral("--help"), QStringLiteral("--colour")}, "velmora: 不明なオプションです: --colour\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CCommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.ExitCode(), 2);
        EXPECT_TRUE(line.Output().isEmpty());
        const QStringList lines = line.Error().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << line.Error().toStdString();
        EXPECT_TRUE(line.Error().startsWith(QString::fromUtf8(c.problem))) << line.Error().toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("使い方は「velmora --help」で表示されます。"));
    }
}
