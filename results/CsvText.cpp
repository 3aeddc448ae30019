#include "CsvText.h"

namespace {

bool StartsAFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\'';
}

// Calls mark(i) at each place a spreadsheet could start a cell: the start, and
// the first character after a comma and its spaces.
template <class Mark>
void ForEachCellStart(std::string_view text, Mark mark)
{
    bool bAtStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (bAtStart && text[i] == ' ' && i > 0)
            continue;
        if (bAtStart)
            mark(i);
        bAtStart = text[i] == ',';
    }
}

std::string Neutralised(std::string_view text)
{
    std::string out;
    std::size_t nDone = 0;
    ForEachCellStart(text, [&](std::size_t i) {
        if (!StartsAFormula(text[i]))
            return;
        out.append(text.substr(nDone, i - nDone));
        out += '\'';
        nDone = i;
    });
    out.append(text.substr(nDone));
    return out;
}

// Undoes Neutralised: each cell start of its output holds a ' before one of
// the characters it guards.
std::string Restored(std::string_view text)
{
    std::string out;
    std::size_t nDone = 0;
    ForEachCellStart(text, [&](std::size_t i) {
        if (text[i] != '\'' || i + 1 >= text.size() || !StartsAFormula(text[i + 1]))
            return;
        out.append(text.substr(nDone, i - nDone));
        nDone = i + 1;
    });
    out.append(text.substr(nDone));
    return out;
}

} // namespace

std::string CsvTextField(std::string_view text)
{
    const std::string safe = Neutralised(text);
    if (safe == text && safe.find_first_of(",\"") == std::string::npos)
        return safe;
    std::string field = "\"";
    for (const char c : safe) {
        field += c;
        if (c == '"')
            field += '"';
    }
    return field + '"';
}

std::string TextOfCsvField(std::string_view field)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return std::string(field);
    std::string text;
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        text += field[i];
        if (field[i] == '"' && field[i + 1] == '"')
            ++i;
    }
    return Restored(text);
}
