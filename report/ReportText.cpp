#include "ReportText.h"

#include <algorithm>
#include <charconv>

#include "TimeText.h"

std::string OneDecimal(double dValue)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof(text), dValue, std::chars_format::fixed, 1);
    std::string result = error == std::errc() ? std::string(text, end) : std::string();
    return result == "-0.0" ? "0.0" : result;
}

std::string SignedOneDecimal(double dValue)
{
    const std::string text = OneDecimal(dValue);
    return text != "0.0" && text.front() != '-' ? "+" + text : text;
}

std::string DateTimeText(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    return std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M", &local) > 0 ? text : "";
}

std::string EarText(int nEar)
{
    return nEar == EAR_RIGHT ? "右耳" : "左耳";
}

std::string FrequencyLabel(int nFrequency)
{
    if (nFrequency < 1000)
        return std::to_string(nFrequency);
    const std::string whole = std::to_string(nFrequency / 1000);
    return nFrequency % 1000 == 0 ? whole + "k" : whole + "." + std::to_string(nFrequency % 1000 / 100) + "k";
}

std::string SessionDateText(const CResultSession& session)
{
    std::string text = "開始: " + DateTimeText(session.m_info.startTime);
    const auto first = std::min_element(session.m_results.begin(), session.m_results.end(),
                                        [](const ResultRecord& a, const ResultRecord& b) {
                                            return a.recordedAt < b.recordedAt;
                                        });
    if (first != session.m_results.end())
        text += "　最初の結果: " + DateTimeText(first->recordedAt);
    return text;
}

std::string SoundOutputText(const SessionInfo& info)
{
    std::string text = "出力先: " + (info.soundOutput.empty() ? std::string("(最初の結果で記録)") : info.soundOutput);
    if (info.nVolumePercent >= 0)
        text += "　音量: " + std::to_string(info.nVolumePercent) + " %" + (info.bMuted ? " (ミュート)" : "");
    return text;
}

std::string RateAndIntervalText(const SessionInfo& info)
{
    return "サンプリング周波数: " + std::to_string(info.nSampleRate) + " Hz　提示間隔: " +
           std::to_string(info.nInterval) + " ms";
}

std::string IncomparableText(const std::vector<EIncomparable>& reasons)
{
    std::string names;
    for (const EIncomparable reason : reasons) {
        if (!names.empty())
            names += "・";
        names += reason == EIncomparable::SampleRate ? "サンプリング周波数"
                 : reason == EIncomparable::Output   ? "出力先"
                                                     : "音量";
    }
    return names + "が違います";
}

std::string ProfileText(const SessionProfile& profile)
{
    const std::optional<std::time_t> created = ParseIsoTime(profile.createdAt);
    const std::string date = created ? DateTimeText(*created).substr(0, 10) : "—";
    const std::string method = profile.method == "spl" ? "騒音計" : "生物学的校正";
    return profile.name + " (" + method + "、" + date + ")";
}
