#include "TimeText.h"

#include <string_view>

std::string IsoLocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[40];
    const std::size_t nLength = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S%z", &local);
    if (nLength < 2)
        return {};
    // %z gives +0100; ISO 8601's extended form wants +01:00.
    return std::string(text, nLength - 2) + ':' + std::string(text + nLength - 2, 2);
}

namespace {

// The digits at text[nAt …], all of them digits; -1 otherwise.
int DigitsAt(std::string_view text, std::size_t nAt, std::size_t nCount)
{
    int nValue = 0;
    for (std::size_t i = nAt; i < nAt + nCount; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        nValue = nValue * 10 + (text[i] - '0');
    }
    return nValue;
}

int DaysInMonth(int nYear, int nMonth)
{
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bLeap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
    return nMonth == 2 && bLeap ? 29 : kDays[nMonth - 1];
}

} // namespace

std::optional<std::time_t> ParseIsoTime(const std::string& text)
{
    // Exactly IsoLocalTime's form: 2026-12-16T11:15:00+01:00.
    constexpr std::string_view kPattern = "0000-00-00T00:00:00+00:00";
    if (text.size() != kPattern.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const bool bDigit = kPattern[i] == '0';
        const bool bSign = kPattern[i] == '+';
        if (!bDigit && !bSign && text[i] != kPattern[i])
            return std::nullopt;
        if (bSign && text[i] != '+' && text[i] != '-')
            return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = DigitsAt(text, 0, 4);
    parts.tm_mon = DigitsAt(text, 5, 2);
    parts.tm_mday = DigitsAt(text, 8, 2);
    parts.tm_hour = DigitsAt(text, 11, 2);
    parts.tm_min = DigitsAt(text, 14, 2);
    parts.tm_sec = DigitsAt(text, 17, 2);
    const int nOffsetHours = DigitsAt(text, 20, 2);
    const int nOffsetMinutes = DigitsAt(text, 23, 2);
    if (parts.tm_year < 1970 || parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 ||
        parts.tm_mday > DaysInMonth(parts.tm_year, parts.tm_mon) || parts.tm_hour < 0 || parts.tm_hour > 23 ||
        parts.tm_min < 0 || parts.tm_min > 59 || parts.tm_sec < 0 || parts.tm_sec > 59 || nOffsetHours < 0 ||
        nOffsetHours > 23 || nOffsetMinutes < 0 || nOffsetMinutes > 59)
        return std::nullopt;
    const long nOffset = (text[19] == '-' ? -1 : 1) * (nOffsetHours * 3600L + nOffsetMinutes * 60L);
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return timegm(&parts) - nOffset;
}

std::string UtcStamp(std::time_t time)
{
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[24];
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
