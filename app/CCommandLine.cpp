#include "CCommandLine.h"

#include <QCommandLineParser>

namespace {

const QString kProgram = QStringLiteral("velmora");

// The unknown option as it was written, dashes and all.
QString AsWritten(const QStringList& arguments, const QString& strName)
{
    for (const QString& strArgument : arguments) {
        const QString strBare = strArgument.section(QLatin1Char('='), 0, 0);
        const QString strDashes = strBare.startsWith(QStringLiteral("--")) ? QStringLiteral("--") : QStringLiteral("-");
        if (strBare.startsWith(QLatin1Char('-')) && strBare.mid(strDashes.size()) == strName)
            return strBare;
    }
    return QStringLiteral("--") + strName;
}

QString WithValue(const QStringList& arguments)
{
    for (const QString& strArgument : arguments) {
        if (strArgument.startsWith(QLatin1Char('-')) && strArgument.contains(QLatin1Char('=')))
            return strArgument;
    }
    return arguments.join(QLatin1Char(' '));
}

} // namespace

CCommandLine::CCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption guided(QStringLiteral("guided"));
    const QCommandLineOption results(QStringLiteral("results"));
    parser.addOptions({help, version, guided, results});
    // "-abc" is one unknown option, not three short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // No option takes a value, so the only other mistake is a value given to one.
        Refuse(unknown.isEmpty() ? QStringLiteral("このオプションは値を取りません: %1").arg(WithValue(arguments))
                                 : QStringLiteral("不明なオプションです: %1").arg(AsWritten(arguments, unknown.first())));
        return;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Refuse(QStringLiteral("余分な引数です: %1").arg(parser.positionalArguments().first()));
        return;
    }
    if (parser.isSet(help)) {
        m_nExitCode = 0;
        m_strOutput = UsageText();
        return;
    }
    if (parser.isSet(version)) {
        m_nExitCode = 0;
        m_strOutput = QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(VELMORA_VERSION));
        return;
    }
    m_options.bGuided = parser.isSet(guided);
    m_options.bResults = parser.isSet(results);
}

QString CCommandLine::UsageText()
{
    return QStringLiteral("使い方: velmora [オプション]\n"
                          "ヘッドホンと純音で、周波数帯ごとに聴力を調べます。\n"
                          "\n"
                          "  --guided     ガイド付き測定を開いて始めます\n"
                          "  --results    結果ウィンドウを開いて始めます\n"
                          "  -h, --help   この使い方を表示して終了します\n"
                          "  --version    バージョンを表示して終了します\n");
}

void CCommandLine::Refuse(const QString& strProblem)
{
    m_nExitCode = kExitUsage;
    m_strError = QStringLiteral("%1: %2\n使い方は「%1 --help」で表示されます。\n").arg(kProgram, strProblem);
}
