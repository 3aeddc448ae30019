#include "SessionCsv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <string_view>
#include <vector>

#include "CsvText.h"
#include "ReliabilityRule.h"
#include "TimeText.h"

const char* const RESULT_COLUMNS = "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,slider_dbfs,level_db_hl";

namespace {

constexpr std::string_view kStartedAt = "started_at";
constexpr std::string_view kSampleRate = "sample_rate_hz";
constexpr std::string_view kInterval = "interval_ms";
constexpr std::string_view kSoundOutput = "sound_output";
constexpr std::string_view kVolume = "volume_percent";
constexpr std::string_view kMuted = "muted";
// A sound server allows more than 100 %; anything beyond this is no volume.
constexpr int kVolumeMax = 1000;
// What the settings dialog can set.
constexpr int kSampleRates[] = {44100, 48000};
constexpr int kIntervalMin = 100;
constexpr int kIntervalMax = 1000;
// A test has a few hundred trials at most; far beyond, a count is damage.
constexpr int kCountMax = 10000;
// A response counts up to 2.5 s after its tone's start; anything past a minute is damage.
constexpr double kMedianMaxMs = 60000.0;
// A band the microphone heard: from its floor (−150 dBFS) to a little above full
// scale; its rise over the room's baseline, and in dB SPL with a microphone's
// offset of at most 200 dB, within what those levels allow.
constexpr double kNoiseDbfsMin = -150.0;
constexpr double kNoiseDbfsMax = 10.0;
constexpr double kNoiseRiseMaxDb = 200.0;
constexpr double kNoiseDbSplMax = 210.0;
constexpr std::string_view kProfile = "profile";
constexpr std::string_view kProfileMethod = "profile_method";
constexpr std::string_view kProfileCreatedAt = "profile_created_at";
constexpr std::string_view kLevelDbHl = "level_db_hl";
constexpr std::string_view kGuidedFalseAlarms = "guided_false_alarms";
constexpr std::string_view kGuidedCatchTrials = "guided_catch_trials";
constexpr std::string_view kGuidedRetest = "guided_retest_1000_db";
constexpr std::string_view kGuidedMedian = "guided_median_response_ms";
constexpr std::string_view kAscents = "ascents";
constexpr std::string_view kResponses = "responses";
// The masking a guided row was found with (dBFS of the tone it just masks), or
// "needed" when its masked search did not end.
constexpr std::string_view kMaskingDbfs = "masking_dbfs";
constexpr std::string_view kMaskingNeeded = "needed";
// A microphone listened to the room; its columns follow the counts.
constexpr std::string_view kGuidedRoomNoise = "guided_room_noise";
constexpr std::string_view kWatched = "watched";
constexpr std::array<std::string_view, 4> kNoiseColumns = {"noise_dbfs", "noise_rise_db", "noise_db_spl",
                                                           "noise_repeats"};

// Columns the reader needs; level_db is only ever derived from level_dbfs.
enum EColumn { Ear, Frequency, LevelDbfs, Method, Flag, RecordedAt, ColumnCount };
constexpr std::array<std::string_view, ColumnCount> kNeeded = {"ear",    "frequency_hz", "level_dbfs",
                                                               "method", "flag",         "recorded_at"};

// With '.' whatever the locale: the C library's printf would follow the one Qt sets.
std::string OneDecimal(double dValue)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof(text), dValue + 0.0, std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// The files keep levels to one decimal: a level read is taken as it will be
// written, so that a file written back reads the same.
double ToOneDecimal(double dLevel)
{
    return std::round(dLevel * 10.0) / 10.0 + 0.0;
}

// A header value on one line, so that a name can never end the header early.
std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

// Fields of one row; a field in double quotes may hold commas and doubled quotes,
// as spreadsheets write extra columns.
std::vector<std::string> SplitRow(std::string_view line)
{
    std::vector<std::string> fields(1);
    bool bQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (bQuoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            bQuoted = !bQuoted;
        } else if (c == ',' && !bQuoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

template <class T>
std::optional<T> ParseNumber(std::string_view text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The guided test's lines; both counts are written whenever any line is.
struct GuidedHeader {
    bool bPresent = false;
    bool bInvalid = false; // a line that says no value
    std::optional<int> nFalseAlarms;
    std::optional<int> nCatchTrials;
    std::optional<std::pair<int, double>> retest;
    std::optional<double> dMedianResponseMs;
    bool bNoiseWatched = false;
};

struct Header {
    std::optional<std::time_t> startTime;
    std::optional<int> nSampleRate;
    std::optional<int> nInterval;
    std::string soundOutput;
    std::optional<int> nVolume;
    std::optional<bool> bMuted;
    bool bVolumeInvalid = false; // a volume or mute line that says no value
    std::optional<SessionProfile> profile;
    GuidedHeader guided;
};

std::optional<bool> ParseYesNo(std::string_view text)
{
    if (text == "yes" || text == "no")
        return text == "yes";
    return std::nullopt;
}

bool IsVolumeValid(const Header& header)
{
    return !header.bVolumeInvalid && (!header.nVolume || (*header.nVolume >= 0 && *header.nVolume <= kVolumeMax));
}

SessionProfile& ProfileOf(Header& header)
{
    if (!header.profile)
        header.profile.emplace();
    return *header.profile;
}

// Returns false when the key is not one of the profile's.
bool ReadProfileLine(std::string_view key, std::string_view value, Header& header)
{
    if (key == kProfile)
        ProfileOf(header).name = value;
    else if (key == kProfileMethod)
        ProfileOf(header).method = value;
    else if (key == kProfileCreatedAt)
        ProfileOf(header).createdAt = value;
    else
        return false;
    return true;
}

std::optional<int> ParseCount(std::string_view text)
{
    const std::optional<int> count = ParseNumber<int>(text);
    return count && *count >= 0 && *count <= kCountMax ? count : std::nullopt;
}

// "right:+5.0": the ear and retest − first, within the span of levels.
std::optional<std::pair<int, double>> ParseRetest(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> ear = ParseEar(text.substr(0, colon));
    std::string_view number = text.substr(colon + 1);
    if (number.size() > 1 && number.front() == '+' && number[1] != '-')
        number.remove_prefix(1);
    const std::optional<double> difference = ParseNumber<double>(number);
    if (!ear || !difference || !(std::fabs(*difference) <= LEVEL_DBFS_MAX - LEVEL_DBFS_MIN))
        return std::nullopt;
    return std::pair{*ear, ToOneDecimal(*difference)};
}

// Whole milliseconds, as it is written, so that a file written back reads the same.
std::optional<double> ParseMedian(std::string_view text)
{
    const std::optional<double> median = ParseNumber<double>(text);
    if (!median || !(*median >= 0.0 && *median <= kMedianMaxMs))
        return std::nullopt;
    return static_cast<double>(std::lround(*median));
}

bool IsSampleRate(int nRate)
{
    return std::find(std::begin(kSampleRates), std::end(kSampleRates), nRate) != std::end(kSampleRates);
}

bool IsLevel(std::optional<double> dLevel, double dMin, double dMax)
{
    return dLevel && *dLevel >= dMin && *dLevel <= dMax;
}

// Returns false when the key is not one of the guided test's.
bool ReadGuidedLine(std::string_view key, std::string_view value, GuidedHeader& guided)
{
    bool bRead = true;
    if (key == kGuidedFalseAlarms)
        bRead = (guided.nFalseAlarms = ParseCount(value)).has_value();
    else if (key == kGuidedCatchTrials)
        bRead = (guided.nCatchTrials = ParseCount(value)).has_value();
    else if (key == kGuidedRetest)
        bRead = (guided.retest = ParseRetest(value)).has_value();
    else if (key == kGuidedMedian)
        bRead = (guided.dMedianResponseMs = ParseMedian(value)).has_value();
    else if (key == kGuidedRoomNoise)
        bRead = guided.bNoiseWatched = value == kWatched;
    else
        return false;
    guided.bPresent = true;
    guided.bInvalid |= !bRead;
    return true;
}

void ReadHeaderLine(std::string_view line, Header& header)
{
    line.remove_prefix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string_view key = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!key.empty() && key.front() == ' ')
        key.remove_prefix(1);
    if (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    if (key == kStartedAt)
        header.startTime = ParseIsoTime(std::string(value));
    else if (key == kSampleRate)
        header.nSampleRate = ParseNumber<int>(value);
    else if (key == kInterval)
        header.nInterval = ParseNumber<int>(value);
    else if (key == kSoundOutput)
        header.soundOutput = TextOfCsvField(value);
    else if (key == kVolume)
        header.bVolumeInvalid |= !(header.nVolume = ParseNumber<int>(value));
    else if (key == kMuted)
        header.bVolumeInvalid |= !(header.bMuted = ParseYesNo(value));
    else if (!ReadGuidedLine(key, value, header.guided))
        ReadProfileLine(key, value, header);
}

std::optional<std::array<std::size_t, ColumnCount>> FindColumns(const std::vector<std::string>& names)
{
    std::array<std::size_t, ColumnCount> columns{};
    for (std::size_t c = 0; c < ColumnCount; ++c) {
        std::size_t i = 0;
        while (i < names.size() && names[i] != kNeeded[c])
            ++i;
        if (i == names.size())
            return std::nullopt;
        columns[c] = i;
    }
    return columns;
}

std::optional<ResultRecord> ReadRow(const std::vector<std::string>& fields,
                                    const std::array<std::size_t, ColumnCount>& columns)
{
    const auto ear = ParseEar(fields[columns[Ear]]);
    const auto frequency = ParseNumber<int>(fields[columns[Frequency]]);
    const auto level = ParseNumber<double>(fields[columns[LevelDbfs]]);
    const auto method = ParseMethod(fields[columns[Method]]);
    const auto flag = ParseFlag(fields[columns[Flag]]);
    const auto recordedAt = ParseIsoTime(fields[columns[RecordedAt]]);
    if (!ear || !frequency || !BandOfFrequency(*frequency) || !IsLevel(level, LEVEL_DBFS_LOWEST, LEVEL_DBFS_MAX) ||
        !method || !flag || !recordedAt)
        return std::nullopt;
    return ResultRecord{*ear, *frequency, ToOneDecimal(*level), *method, *flag, *recordedAt};
}

// The guided test's header lines, when the session has guided results.
void WriteGuidedHeader(std::ostream& out, const GuidedFigures& guided)
{
    out << "# " << kGuidedFalseAlarms << ": " << guided.nFalseAlarms << '\n'
        << "# " << kGuidedCatchTrials << ": " << guided.nCatchTrials << '\n';
    if (guided.retest) {
        const double dDifference = guided.retest->second + 0.0;
        out << "# " << kGuidedRetest << ": " << EarName(guided.retest->first) << ':' << (dDifference < 0 ? "" : "+")
            << OneDecimal(dDifference) << '\n';
    }
    if (guided.dMedianResponseMs)
        out << "# " << kGuidedMedian << ": " << std::lround(*guided.dMedianResponseMs) << '\n';
    if (guided.bNoiseWatched)
        out << "# " << kGuidedRoomNoise << ": " << kWatched << '\n';
}

// The noise beside a watched guided row; empty on the others.
std::string NoiseColumns(const ResultRecord& record, const GuidedFigures& guided)
{
    const auto counts = guided.counts.find({record.nEar, record.nFrequency});
    if (record.method != EMethod::Guided || counts == guided.counts.end() || !counts->second.noise)
        return ",,,,";
    const ThresholdNoise& noise = *counts->second.noise;
    // Rounded first: a rise of −0.04 dB is written 0.0, not −0.0.
    const double dRise = std::round(noise.dRiseDb * 10.0) / 10.0;
    return ',' + OneDecimal(noise.dMedianDbfs) + ',' + OneDecimal(dRise) + ',' +
           (noise.dMedianDbSpl ? OneDecimal(*noise.dMedianDbSpl) : std::string()) + ',' +
           std::to_string(noise.nRepeats);
}

// The trailing columns of a guided row; empty on the others.
std::string GuidedColumns(const ResultRecord& record, const GuidedFigures& guided)
{
    const auto counts = guided.counts.find({record.nEar, record.nFrequency});
    if (record.method != EMethod::Guided || counts == guided.counts.end())
        return ",,";
    return ',' + std::to_string(counts->second.nAscents) + ',' + std::to_string(counts->second.nResponses);
}

// Trailing columns that files written before them lack.
constexpr std::string_view kSliderDbfs = "slider_dbfs";

std::optional<std::size_t> FindOptionalColumn(const std::vector<std::string>& names, std::string_view name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? std::nullopt : std::optional<std::size_t>(it - names.begin());
}

std::string SliderField(const ResultRecord& record)
{
    return record.sliderDbfs ? OneDecimal(*record.sliderDbfs) : std::string();
}

// False for a field that holds something other than a level of the slider's range.
bool ReadSliderField(const std::vector<std::string>& fields, std::optional<std::size_t> column, ResultRecord& record)
{
    if (!column || *column >= fields.size() || fields[*column].empty())
        return true;
    record.sliderDbfs = ParseNumber<double>(fields[*column]);
    if (!IsLevel(record.sliderDbfs, LEVEL_DBFS_MIN, LEVEL_DBFS_MAX))
        return false;
    record.sliderDbfs = ToOneDecimal(*record.sliderDbfs);
    return true;
}

struct GuidedColumnsAt {
    std::optional<std::size_t> ascents;
    std::optional<std::size_t> responses;
    std::array<std::optional<std::size_t>, kNoiseColumns.size()> noise;
};

std::string_view FieldAt(const std::vector<std::string>& fields, std::optional<std::size_t> column)
{
    return column && *column < fields.size() ? std::string_view(fields[*column]) : std::string_view();
}

// False for counts that are no counts, or on a row that is not guided. Rows
// of a file without the guided lines keep no counts, having no figures to join.
bool ReadGuidedCounts(const std::vector<std::string>& fields, const GuidedColumnsAt& columns,
                      const ResultRecord& record, std::optional<GuidedFigures>& guided)
{
    const std::string_view ascents = FieldAt(fields, columns.ascents);
    const std::string_view responses = FieldAt(fields, columns.responses);
    if (ascents.empty() && responses.empty())
        return true;
    const std::optional<int> nAscents = ParseCount(ascents);
    const std::optional<int> nResponses = ParseCount(responses);
    if (!nAscents || !nResponses || *nResponses > *nAscents || record.method != EMethod::Guided)
        return false;
    if (guided)
        guided->counts[{record.nEar, record.nFrequency}] = {*nAscents, *nResponses};
    return true;
}

bool HasMasking(const CResultSession& session)
{
    return std::any_of(session.m_results.begin(), session.m_results.end(),
                       [](const ResultRecord& record) { return record.bMaskingNeeded; });
}

std::string MaskingCell(const ResultRecord& record)
{
    if (record.maskingDbfs)
        return ',' + OneDecimal(*record.maskingDbfs);
    return record.bMaskingNeeded ? ',' + std::string(kMaskingNeeded) : ",";
}

// False for anything but a level the engine plays or "needed", or on a row that
// is not guided.
bool ReadMaskingField(const std::vector<std::string>& fields, std::optional<std::size_t> column,
                      ResultRecord& record)
{
    const std::string_view field = FieldAt(fields, column);
    if (field.empty())
        return true;
    if (record.method != EMethod::Guided)
        return false;
    record.bMaskingNeeded = true;
    if (field == kMaskingNeeded)
        return true;
    const std::optional<double> dMasking = ParseNumber<double>(field);
    if (!IsLevel(dMasking, LEVEL_DBFS_LOWEST, LEVEL_DBFS_MAX))
        return false;
    record.maskingDbfs = ToOneDecimal(*dMasking);
    return true;
}

// False for a noise that is no level or count, or on a row without counts.
bool ReadNoise(const std::vector<std::string>& fields, const GuidedColumnsAt& columns, const ResultRecord& record,
               std::optional<GuidedFigures>& guided)
{
    const std::string_view median = FieldAt(fields, columns.noise[0]);
    const std::string_view rise = FieldAt(fields, columns.noise[1]);
    const std::string_view spl = FieldAt(fields, columns.noise[2]);
    const std::string_view repeats = FieldAt(fields, columns.noise[3]);
    if (median.empty() && rise.empty() && spl.empty() && repeats.empty())
        return true;
    ThresholdNoise noise;
    const std::optional<double> dMedian = ParseNumber<double>(median);
    const std::optional<double> dRise = ParseNumber<double>(rise);
    const std::optional<int> nRepeats = ParseCount(repeats);
    if (!IsLevel(dMedian, kNoiseDbfsMin, kNoiseDbfsMax) || !IsLevel(dRise, -kNoiseRiseMaxDb, kNoiseRiseMaxDb) ||
        !nRepeats)
        return false;
    if (!spl.empty()) {
        const std::optional<double> dSpl = ParseNumber<double>(spl);
        if (!IsLevel(dSpl, kNoiseDbfsMin, kNoiseDbSplMax))
            return false;
        noise.dMedianDbSpl = ToOneDecimal(*dSpl);
    }
    // Taken as they are written back: to one decimal.
    noise.dMedianDbfs = ToOneDecimal(*dMedian);
    noise.dRiseDb = ToOneDecimal(*dRise);
    noise.nRepeats = *nRepeats;
    if (!guided)
        return true;
    const auto counts = guided->counts.find({record.nEar, record.nFrequency});
    if (counts == guided->counts.end())
        return false;
    counts->second.noise = noise;
    return true;
}

// A session measured with a profile wrote level_dbfs + offset; the offsets come
// back from the rows that hold both. False for a field that holds something else,
// or an offset no profile can have.
bool ReadOffset(const std::vector<std::string>& fields, std::optional<std::size_t> column,
                const ResultRecord& record, SessionProfile& profile)
{
    if (!column || *column >= fields.size() || fields[*column].empty())
        return true;
    const auto dbHl = ParseNumber<double>(fields[*column]);
    if (!IsLevel(dbHl, LEVEL_DBFS_LOWEST + OFFSET_DB_MIN, LEVEL_DBFS_MAX + OFFSET_DB_MAX))
        return false;
    const double dOffset = ToOneDecimal(*dbHl - record.dLevelDbfs);
    if (!(dOffset >= OFFSET_DB_MIN && dOffset <= OFFSET_DB_MAX))
        return false;
    profile.offsetsDb[record.nFrequency] = dOffset;
    return true;
}

std::string ProfileHeader(const SessionInfo& info)
{
    if (!info.profile)
        return {};
    return "# " + std::string(kProfile) + ": " + OneLine(info.profile->name) + "\n# " + std::string(kProfileMethod) +
           ": " + OneLine(info.profile->method) + "\n# " + std::string(kProfileCreatedAt) + ": " +
           OneLine(info.profile->createdAt) + "\n";
}

// One decimal; empty without a profile or without an offset at the frequency.
std::string LevelDbHlCell(const ResultRecord& record, const SessionInfo& info)
{
    const std::optional<double> offset = info.profile ? info.profile->OffsetAt(record.nFrequency) : std::nullopt;
    return offset ? OneDecimal(record.dLevelDbfs + *offset) : std::string();
}

CsvReadResult Failure(const std::string& error)
{
    return {std::nullopt, error};
}

bool IsGuidedValid(const GuidedHeader& guided)
{
    return !guided.bPresent || (!guided.bInvalid && guided.nFalseAlarms && guided.nCatchTrials);
}

bool IsInfoValid(const Header& header)
{
    return header.startTime && header.nSampleRate && IsSampleRate(*header.nSampleRate) && header.nInterval &&
           *header.nInterval >= kIntervalMin && *header.nInterval <= kIntervalMax && IsVolumeValid(header) &&
           IsGuidedValid(header.guided);
}

// The verdict comes from the figures by the rule the test itself followed.
std::optional<GuidedFigures> GuidedOf(const GuidedHeader& header)
{
    if (!header.bPresent)
        return std::nullopt;
    GuidedFigures guided;
    guided.nFalseAlarms = *header.nFalseAlarms;
    guided.nCatchTrials = *header.nCatchTrials;
    guided.dMedianResponseMs = header.dMedianResponseMs;
    guided.retest = header.retest;
    guided.bFalseAlarmFlag = TooManyFalseAlarms(guided.nFalseAlarms, guided.nCatchTrials);
    guided.bRetestFlag = guided.retest && IsRetestFlagged(guided.retest->second);
    guided.bRetestAsk = guided.retest && IsRetestAsked(guided.retest->second);
    guided.bNoiseWatched = header.bNoiseWatched;
    return guided;
}

SessionInfo InfoOf(const Header& header)
{
    SessionInfo info{*header.startTime, *header.nSampleRate, *header.nInterval, header.soundOutput};
    info.nVolumePercent = header.nVolume.value_or(-1);
    info.bMuted = header.bMuted.value_or(false);
    info.profile = header.profile;
    return info;
}

// Written only when the sound server told it; a mute read without a volume stays.
void WriteVolume(std::ostream& out, const SessionInfo& info)
{
    if (info.nVolumePercent >= 0)
        out << "# " << kVolume << ": " << info.nVolumePercent << '\n';
    if (info.nVolumePercent >= 0 || info.bMuted)
        out << "# " << kMuted << ": " << (info.bMuted ? "yes" : "no") << '\n';
}

} // namespace

std::string SessionToCsv(const CResultSession& session)
{
    const SessionInfo& info = session.m_info;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "# Velmora " << VELMORA_VERSION << '\n'
        << "# " << kStartedAt << ": " << IsoLocalTime(info.startTime) << '\n'
        << "# " << kSampleRate << ": " << info.nSampleRate << '\n'
        << "# " << kInterval << ": " << info.nInterval << '\n'
        << "# " << kSoundOutput << ": " << CsvTextField(OneLine(info.soundOutput)) << '\n';
    WriteVolume(out, info);
    out << ProfileHeader(info);
    if (session.m_guided)
        WriteGuidedHeader(out, *session.m_guided);
    const bool bMasking = HasMasking(session);
    out << RESULT_COLUMNS;
    if (session.m_guided)
        out << ',' << kAscents << ',' << kResponses;
    const bool bNoise = session.m_guided && session.m_guided->bNoiseWatched;
    if (bNoise) {
        for (std::string_view name : kNoiseColumns)
            out << ',' << name;
    }
    if (bMasking)
        out << ',' << kMaskingDbfs;
    out << '\n';
    for (const ResultRecord& record : session.m_results) {
        out << EarName(record.nEar) << ',' << record.nFrequency << ',' << OneDecimal(record.dLevelDbfs) << ','
            << OneDecimal(record.LevelDb()) << ',' << MethodName(record.method) << ','
            << FlagName(record.flag) << ',' << IsoLocalTime(record.recordedAt) << ',' << SliderField(record) << ','
            << LevelDbHlCell(record, info)
            << (session.m_guided ? GuidedColumns(record, *session.m_guided) : "")
            << (bNoise ? NoiseColumns(record, *session.m_guided) : "")
            << (bMasking ? MaskingCell(record) : "") << '\n';
    }
    return out.str();
}

CsvReadResult SessionFromCsv(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    Header header;
    std::optional<std::array<std::size_t, ColumnCount>> columns;
    std::optional<std::size_t> sliderColumn;
    std::optional<CResultSession> session;
    std::optional<std::size_t> nLevelDbHl;
    GuidedColumnsAt guidedColumns;
    std::optional<std::size_t> nMasking;
    int nLine = 0;
    while (std::getline(in, line)) {
        ++nLine;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (nLine == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (!columns && !line.empty() && line.front() == '#') {
            ReadHeaderLine(line, header);
            continue;
        }
        if (line.empty())
            continue;
        const std::vector<std::string> fields = SplitRow(line);
        if (!columns) {
            columns = FindColumns(fields);
            sliderColumn = FindOptionalColumn(fields, kSliderDbfs);
            if (!columns)
                return Failure("列の見出しがありません");
            if (!IsInfoValid(header))
                return Failure("測定の情報が欠けています");
            session.emplace(InfoOf(header));
            session->m_guided = GuidedOf(header.guided);
            nLevelDbHl = FindOptionalColumn(fields, kLevelDbHl);
            guidedColumns = {FindOptionalColumn(fields, kAscents), FindOptionalColumn(fields, kResponses), {}};
            for (std::size_t i = 0; i < kNoiseColumns.size(); ++i)
                guidedColumns.noise[i] = FindOptionalColumn(fields, kNoiseColumns[i]);
            nMasking = FindOptionalColumn(fields, kMaskingDbfs);
            continue;
        }
        if (fields.size() <= *std::max_element(columns->begin(), columns->end()))
            return Failure(std::to_string(nLine) + " 行目の列が足りません");
        std::optional<ResultRecord> record = ReadRow(fields, *columns);
        if (!record || !ReadSliderField(fields, sliderColumn, *record) ||
            !ReadGuidedCounts(fields, guidedColumns, *record, session->m_guided) ||
            !ReadNoise(fields, guidedColumns, *record, session->m_guided) ||
            !ReadMaskingField(fields, nMasking, *record))
            return Failure(std::to_string(nLine) + " 行目が読めません");
        session->Record(*record);
        if (session->m_info.profile && !ReadOffset(fields, nLevelDbHl, *record, *session->m_info.profile))
            return Failure(std::to_string(nLine) + " 行目が読めません");
    }
    if (!session)
        return Failure("測定の結果ではありません");
    return {std::move(session), {}};
}
