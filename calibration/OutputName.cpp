#include "OutputName.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kOutput = "sound_output";
constexpr const char* kOutputBytes = "sound_output_bytes";
constexpr const char* kDigits = "0123456789abcdef";

// Length of the UTF-8 sequence at text[i], or 0 when it is not a valid one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t SequenceAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[i + n]); };
    const unsigned char lead = byte(0);
    std::size_t nLength = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                          : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (nLength == 0 || i + nLength > text.size())
        return 0;
    for (std::size_t n = 1; n < nLength; ++n) {
        if ((byte(n) & 0xC0) != 0x80)
            return 0;
    }
    const unsigned char second = nLength > 1 ? byte(1) : 0x80;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return nLength;
}

std::string Hex(std::string_view bytes)
{
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> FromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int nHigh = DigitValue(hex[i]);
        const int nLow = DigitValue(hex[i + 1]);
        if (nHigh < 0 || nLow < 0)
            return std::nullopt;
        bytes += static_cast<char>(nHigh * 16 + nLow);
    }
    return bytes;
}

// Each byte that starts no valid sequence becomes U+FFFD.
std::string Readable(std::string_view text)
{
    std::string readable;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t nLength = SequenceAt(text, i);
        readable += nLength == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(i, nLength);
        i += nLength == 0 ? 1 : nLength;
    }
    return readable;
}

} // namespace

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t nLength = SequenceAt(text, i);
        if (nLength == 0)
            return false;
        i += nLength;
    }
    return true;
}

void OutputNameToJson(const std::string& name, Json& json)
{
    // The readable name stays for people, with the bytes it cannot show replaced.
    json[kOutput] = Readable(name);
    if (IsUtf8(name))
        json.erase(kOutputBytes);
    else
        json[kOutputBytes] = Hex(name);
}

std::optional<std::string> OutputNameFromJson(const Json& json)
{
    const Json& output = json.value(kOutput, Json());
    if (!output.is_string())
        return std::nullopt;
    if (!json.contains(kOutputBytes))
        return output.get<std::string>();
    const Json& bytes = json[kOutputBytes];
    const std::optional<std::string> name = bytes.is_string() ? FromHex(bytes.get<std::string>()) : std::nullopt;
    // Only a name that needs the bytes has them: anything else is damage.
    return name && !IsUtf8(*name) ? name : std::nullopt;
}

std::string OutputKey(const std::string& name)
{
    return IsUtf8(name) ? name : "bytes:" + Hex(name);
}
