#include "NoiseGuideline.h"

#include <cmath>

namespace {

// Levels have one decimal; whole tenths compare without rounding surprises.
bool AtLeast(double dDbHl, double dLimit)
{
    return std::lround(dDbHl * 10.0) >= std::lround(dLimit * 10.0);
}

EManagementGrade GradeOf(double dHigh, double dSpeech)
{
    if (AtLeast(dSpeech, 40.0))
        return EManagementGrade::NeedsCare;
    if (AtLeast(dSpeech, 30.0) || AtLeast(dHigh, 50.0))
        return EManagementGrade::Mild;
    if (AtLeast(dHigh, 30.0))
        return EManagementGrade::Prodromal;
    return EManagementGrade::Healthy;
}

} // namespace

std::optional<ManagementFinding> ManagementGradeOf(const std::map<int, HearingLevel>& levels)
{
    const auto high4000 = levels.find(4000);
    const auto high6000 = levels.find(6000);
    const std::optional<HearingLevel> speech = HearingAverage(levels, EAverage::Three);
    if (high4000 == levels.end() || high6000 == levels.end() || !speech)
        return std::nullopt;
    const HearingLevel& high =
        high6000->second.dDbHl > high4000->second.dDbHl ? high6000->second : high4000->second;
    return ManagementFinding{GradeOf(high.dDbHl, speech->dDbHl), high.dDbHl, speech->dDbHl,
                             high.bOutOfRange || speech->bOutOfRange};
}

std::string_view ManagementGradeName(EManagementGrade grade)
{
    constexpr std::string_view kNames[] = {"健常者", "要観察者（前駆期）", "要観察者（軽度）", "要管理者"};
    return kNames[static_cast<int>(grade)];
}
