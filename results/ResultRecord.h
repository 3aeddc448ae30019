#pragma once
// One channel's threshold as recorded in a session, and the words that name its
// method and flag in the session files.
#include <ctime>
#include <optional>
#include <string_view>

enum class EMethod { Manual, AutoUp, AutoDown, Guided };
// Unreliable: a guided search found no level answered in more than half of its
// ascents, twice. MaskingDilemma: a masked search found no plateau. Neither
// level is a threshold: shown, but left out of every average and verdict.
enum class EFlag { Ok, AboveRange, BelowRange, Unreliable, MaskingDilemma };
// Why the burst played stayed below the level set for it.
enum class EShortfall {
    None,
    Ramp,        // the attack had not reached the level set when the gate closed
    SliderMoved, // the slider moved up, and the move had not reached the tone yet
    Unknown,     // below the slider, in a file that does not say which
};

constexpr int EAR_LEFT = 0;
constexpr int EAR_RIGHT = 1;

// The slider's range in dBFS; the relative level in dB counts from its bottom.
constexpr double LEVEL_DBFS_MIN = -60.0;
constexpr double LEVEL_DBFS_MAX = 0.0;
// The quietest level a result keeps: bursts the attack held below the slider's
// bottom, and quieter tones the engine plays, are recorded as played.
constexpr double LEVEL_DBFS_LOWEST = -120.0;

struct ResultRecord {
    int nEar;          // EAR_LEFT or EAR_RIGHT
    int nFrequency;    // Hz, one of RESULT_FREQUENCIES
    double dLevelDbfs; // one decimal, LEVEL_DBFS_LOWEST … LEVEL_DBFS_MAX
    EMethod method;
    EFlag flag;
    std::time_t recordedAt;
    // The slider's level at the stop; files from before it was kept have none.
    std::optional<double> sliderDbfs{};
    // The level set for the burst judged; files from before it was kept have none.
    std::optional<double> setDbfs{};
    // The ears differed enough at the frequency for the other ear to have
    // heard this one's tones.
    bool bMaskingNeeded = false;
    // Found with masking noise in the other ear: the tone level it just
    // masked there, dBFS (with a profile, + offset = dB EM).
    std::optional<double> maskingDbfs{};

    // Negative below the slider's bottom.
    double LevelDb() const { return dLevelDbfs - LEVEL_DBFS_MIN; }
    // Only a played burst quieter than the level meant for it: an upward sweep's
    // last burst a step below the slider is no shortfall. Without the set level
    // a manual tone was meant at its slider.
    EShortfall Shortfall() const;
    // Masking was needed but not done: the level may be the other ear's shadow.
    bool PossibleShadow() const { return bMaskingNeeded && !maskingDbfs; }
    // A level that counts in averages, grades and screening.
    bool CountsAsThreshold() const { return flag != EFlag::MaskingDilemma && IsReliable() && !PossibleShadow(); }
    bool IsReliable() const { return flag != EFlag::Unreliable; }
};

// dBFS of slider position p: 0.6·p − 60, rounded to the one decimal the files keep.
double LevelDbfsOfPosition(int nPos);

std::string_view EarName(int nEar);
std::string_view MethodName(EMethod method);
std::string_view FlagName(EFlag flag);
std::optional<int> ParseEar(std::string_view text);
std::optional<EMethod> ParseMethod(std::string_view text);
std::optional<EFlag> ParseFlag(std::string_view text);

// The channels' ten test frequencies.
extern const int TEST_FREQUENCIES[10];
// The frequencies a result may have: the channels' and the guided test's 6000 Hz.
constexpr int RESULT_FREQUENCY_COUNT = 11;
extern const int RESULT_FREQUENCIES[RESULT_FREQUENCY_COUNT];
bool IsResultFrequency(int nFrequency);
