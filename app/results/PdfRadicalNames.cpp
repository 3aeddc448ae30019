#include "PdfRadicalNames.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <utility>

namespace {

// Kangxi radicals and the CJK radicals supplement.
constexpr char16_t kFirstRadical = 0x2E80;
constexpr char16_t kLastRadical = 0x2FDF;
constexpr qsizetype kNameDigits = 4;

// Twins that Unicode does not decompose: the supplement's radicals drawn as
// the Japanese kanji, and the hyphenation point drawn as the katakana middle dot.
constexpr std::pair<char16_t, char16_t> kTwins[] = {
    {0x2027, 0x30FB}, {0x2EC4, 0x897F}, {0x2EC6, 0x89D2}, {0x2ED1, 0x9577}, {0x2ED8, 0x9752}, {0x2EDD, 0x98DF},
    {0x2EE4, 0x9B3C}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EED, 0x6B6F}, {0x2EF2, 0x4E80},
};

// The kanji a radical stands for (or the character a twin stands for), or the code point itself.
char16_t KanjiOf(char16_t code)
{
    for (const auto& [twin, character] : kTwins) {
        if (code == twin)
            return character;
    }
    if (code < kFirstRadical || code > kLastRadical)
        return code;
    const QString kanji = QString(QChar(code)).normalized(QString::NormalizationForm_KC);
    return kanji.size() == 1 ? kanji.front().unicode() : code;
}

// One line of a bfrange section: "<from> <to> <first name>" or
// "<from> <to> [<name> <name> …]". A single first name counts up along its
// range, so it is renamed only when the range is one glyph long.
void RenameInRangeLine(QByteArray& pdf, qsizetype nLineStart, qsizetype nLineEnd)
{
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const QString line = QString::fromLatin1(pdf.mid(nLineStart, nLineEnd - nLineStart));
    QList<QRegularExpressionMatch> tokens;
    for (auto it = hex.globalMatch(line); it.hasNext();)
        tokens.append(it.next());
    if (tokens.size() < 3)
        return;
    const bool bArray = line.contains(QLatin1Char('['));
    if (!bArray && tokens[0].captured(1).toUInt(nullptr, 16) != tokens[1].captured(1).toUInt(nullptr, 16))
        return;
    for (qsizetype i = 2; i < tokens.size(); ++i) {
        if (tokens[i].capturedLength(1) != kNameDigits)
            continue;
        const auto code = static_cast<char16_t>(tokens[i].captured(1).toUInt(nullptr, 16));
        const char16_t kanji = KanjiOf(code);
        if (kanji != code)
            pdf.replace(nLineStart + tokens[i].capturedStart(1), kNameDigits,
                        QByteArray::number(kanji, 16).toUpper().rightJustified(kNameDigits, '0'));
    }
}

} // namespace

QByteArray WithKanjiForRadicals(QByteArray pdf)
{
    static const QByteArray begin("beginbfrange");
    static const QByteArray end("endbfrange");
    for (qsizetype nAt = pdf.indexOf(begin); nAt >= 0; nAt = pdf.indexOf(begin, nAt)) {
        const qsizetype nEnd = pdf.indexOf(end, nAt);
        if (nEnd < 0)
            break;
        for (qsizetype nLine = pdf.indexOf('\n', nAt) + 1; nLine > 0 && nLine < nEnd;) {
            qsizetype nLineEnd = pdf.indexOf('\n', nLine);
            if (nLineEnd < 0 || nLineEnd > nEnd)
                nLineEnd = nEnd;
            RenameInRangeLine(pdf, nLine, nLineEnd);
            nLine = nLineEnd + 1;
        }
        nAt = nEnd;
    }
    return pdf;
}
