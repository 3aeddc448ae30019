#include "MaskingText.h"

#include <functional>

#include "MaskingLevel.h"
#include "OneSidedFindings.h"
#include "ReportText.h"

namespace {

const char* const kNotDiagnosis = "（自己チェックの目安であり、診断ではありません）";

std::string MaskingLevelText(const CResultSession& session, const ResultRecord& record)
{
    const SessionProfile* profile = session.m_info.profile ? &*session.m_info.profile : nullptr;
    const std::string frequency = std::to_string(record.nFrequency) + " Hz ";
    if (const std::optional<double> em = MaskingDbEm(profile, record.nFrequency, *record.maskingDbfs))
        return frequency + OneDecimal(*em) + " dB EM";
    return frequency + OneDecimal(*record.maskingDbfs - LEVEL_DBFS_MIN) + " dB (相対)";
}

std::string FrequencyText(const ResultRecord& record)
{
    return std::to_string(record.nFrequency) + " Hz";
}

// "title: 右耳 1000 Hz、2000 Hz　左耳 …" over the records that pass, or nothing.
std::string EarList(const CResultSession& session, const std::string& title,
                    const std::function<bool(const ResultRecord&)>& passes,
                    const std::function<std::string(const ResultRecord&)>& text, const std::string& note)
{
    std::string ears;
    for (const int nEar : {EAR_RIGHT, EAR_LEFT}) {
        std::string items;
        for (const ResultRecord& record : session.m_results) {
            if (record.nEar == nEar && passes(record))
                items += (items.empty() ? "" : "、") + text(record);
        }
        if (!items.empty())
            ears += (ears.empty() ? "" : "　") + EarText(nEar) + " " + items;
    }
    return ears.empty() ? std::string() : title + ears + note;
}

} // namespace

std::vector<std::string> MaskingLines(const CResultSession& session)
{
    const std::string lines[] = {
        EarList(
            session, "マスキング（反対側の耳に雑音）: ",
            [](const ResultRecord& r) { return r.maskingDbfs && r.flag != EFlag::MaskingDilemma; },
            [&](const ResultRecord& r) { return MaskingLevelText(session, r); }, ""),
        EarList(session, "陰影の可能性: ", [](const ResultRecord& r) { return r.PossibleShadow(); }, FrequencyText,
                "（マスキングの測定が中止されたため、反対側の耳で聞こえた音かもしれません。平均と程度には含めません）"),
        EarList(session, "マスキングのジレンマ: ", [](const ResultRecord& r) { return r.flag == EFlag::MaskingDilemma; },
                FrequencyText, "（雑音を強めても値が定まらず、しきい値は求められませんでした）"),
    };
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        if (!line.empty())
            shown.push_back(line);
    }
    return shown;
}

std::vector<std::string> OneSidedAdvice(const CResultSession& current, const CResultSession* baseline)
{
    std::vector<std::string> advice;
    if (const std::optional<int> nEar = baseline != nullptr ? SuddenLossEar(current, *baseline) : std::nullopt)
        advice.push_back("突発性難聴の可能性: " + EarText(*nEar) +
                         "の聞こえが、30 日以内の測定より急に下がっています。"
                         "片耳の急な難聴は早い治療が大切です。数日以内に耳鼻咽喉科を受診してください。" +
                         kNotDiagnosis);
    if (const std::optional<int> nEar = AsymmetricWorseEar(current))
        advice.push_back("左右差: " + EarText(*nEar) + "が反対側より聞こえにくくなっています。耳鼻咽喉科で相談してください。" +
                         kNotDiagnosis);
    return advice;
}
