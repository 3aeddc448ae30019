#include "TimeText.h"

#include <cstdio>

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

std::optional<std::time_t> ParseIsoTime(const std::string& text)
{
    std::tm parts{};
    int nConsumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &nConsumed) != 6)
        return std::nullopt;
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60)
        return std::nullopt;
    const std::string zone = text.substr(static_cast<std::size_t>(nConsumed));
    long nOffset = 0;
    if (zone != "Z") {
        int nHours = 0;
        int nMinutes = 0;
        char sign = 0;
        if (std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &nHours, &nMinutes) != 3 &&
            std::sscanf(zone.c_str(), "%c%2d%2d", &sign, &nHours, &nMinutes) != 3)
            return std::nullopt;
        if ((sign != '+' && sign != '-') || nHours > 23 || nMinutes > 59)
            return std::nullopt;
        nOffset = (sign == '-' ? -1 : 1) * (nHours * 3600L + nMinutes * 60L);
    }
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
