#include "TypedNumber.h"

#include <charconv>
#include <string>

namespace {

// The full-width forms (U+FF0B …) are three bytes: EF BC 8B for '＋', EF BC 90 …
// 99 for '０' … '９'; each maps to its ASCII twin at 0x2B + (third byte − 0x8B).
constexpr unsigned char kWideLead = 0xEF;
constexpr unsigned char kWideSecond = 0xBC;

// The text with full-width characters turned ASCII, the comma a point, and
// the spaces around it (ASCII and the ideographic U+3000) gone; nothing when a
// byte of anything else is met.
std::optional<std::string> Narrowed(std::string_view utf8)
{
    std::string text;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == kWideLead && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == kWideSecond) {
            const auto third = static_cast<unsigned char>(utf8[i + 2]);
            if (third < 0x8B || third > 0x99)
                return std::nullopt;
            text += static_cast<char>(0x2B + (third - 0x8B));
            i += 2;
        } else if (utf8.substr(i, 3) == "\xE3\x80\x80") {
            text += ' ';
            i += 2;
        } else if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            return std::nullopt;
        }
    }
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    return text;
}

// [+-]digits[.digits]
bool IsPlainNumber(std::string_view text)
{
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

} // namespace

std::optional<double> ParseTypedNumber(std::string_view utf8)
{
    const std::optional<std::string> text = Narrowed(utf8);
    if (!text || !IsPlainNumber(*text))
        return std::nullopt;
    const std::size_t nSkip = (*text)[0] == '+' ? 1 : 0;
    double dValue = 0.0;
    const auto [end, error] = std::from_chars(text->data() + nSkip, text->data() + text->size(), dValue);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return dValue;
}
