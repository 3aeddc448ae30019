#include "ResultRecord.h"

#include <cmath>

const int TEST_FREQUENCIES[10] = {125, 250, 500, 1000, 2000, 3000, 4000, 8000, 12000, 16000};
const int RESULT_FREQUENCIES[RESULT_FREQUENCY_COUNT] = {125, 250, 500, 1000, 2000, 3000, 4000, 6000, 8000, 12000, 16000};

namespace {

template <class T, std::size_t N>
std::optional<T> ParseName(std::string_view text, const std::string_view (&names)[N], const T (&values)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text)
            return values[i];
    }
    return std::nullopt;
}

constexpr std::string_view kEarNames[] = {"left", "right"};
constexpr int kEars[] = {EAR_LEFT, EAR_RIGHT};
constexpr std::string_view kMethodNames[] = {"manual", "auto_up", "auto_down", "guided"};
constexpr EMethod kMethods[] = {EMethod::Manual, EMethod::AutoUp, EMethod::AutoDown, EMethod::Guided};
constexpr std::string_view kFlagNames[] = {"ok", "above_range", "below_range", "unreliable", "masking_dilemma"};
constexpr EFlag kFlags[] = {EFlag::Ok, EFlag::AboveRange, EFlag::BelowRange, EFlag::Unreliable, EFlag::MaskingDilemma};

} // namespace

EShortfall ResultRecord::Shortfall() const
{
    // Levels have one decimal: compare whole tenths.
    const auto below = [](double dLow, double dHigh) { return std::lround(dLow * 10.0) < std::lround(dHigh * 10.0); };
    if (flag != EFlag::Ok)
        return EShortfall::None;
    const std::optional<double> set = setDbfs || method != EMethod::Manual ? setDbfs : sliderDbfs;
    if (set && below(dLevelDbfs, *set))
        return setDbfs ? EShortfall::Ramp : EShortfall::Unknown;
    if (setDbfs && method == EMethod::Manual && sliderDbfs && below(*setDbfs, *sliderDbfs))
        return EShortfall::SliderMoved;
    return EShortfall::None;
}

double LevelDbfsOfPosition(int nPos)
{
    // Adding 0.0 turns the −0.0 of rounding into 0.0, which prints without a sign.
    return std::round((0.6 * nPos - 60.0) * 10.0) / 10.0 + 0.0;
}

std::string_view EarName(int nEar)
{
    return kEarNames[nEar == EAR_RIGHT ? 1 : 0];
}

std::string_view MethodName(EMethod method)
{
    return kMethodNames[static_cast<int>(method)];
}

std::string_view FlagName(EFlag flag)
{
    return kFlagNames[static_cast<int>(flag)];
}

std::optional<int> ParseEar(std::string_view text)
{
    return ParseName(text, kEarNames, kEars);
}

std::optional<EMethod> ParseMethod(std::string_view text)
{
    return ParseName(text, kMethodNames, kMethods);
}

std::optional<EFlag> ParseFlag(std::string_view text)
{
    return ParseName(text, kFlagNames, kFlags);
}

bool IsResultFrequency(int nFrequency)
{
    for (const int nResult : RESULT_FREQUENCIES) {
        if (nResult == nFrequency)
            return true;
    }
    return false;
}
