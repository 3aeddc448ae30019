#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SessionCsv.h"
#include "TimeText.h"

namespace {

// Offsets in the files must not depend on where the test runs.
class SessionCsvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? tz : "";
        m_bHadTz = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_bHadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string m_savedTz;
    bool m_bHadTz = false;
};

// 2026-12-16 10:15:00 UTC.
constexpr std::time_t kStart = 1797416100;

const char* const kValidHeader = "# Velmora 1.0\n"
                                 "# started_at: 2026-12-16T11:15:00+01:00\n"
                                 "# sample_rate_hz: 48000\n"
                                 "# interval_ms: 400\n"
                                 "# sound_output: Kopfhörer\n";

} // namespace

TEST_F(SessionCsvTest, RoundTripKeepsEveryFieldAndWritesTheExactLayout)
{
    CResultSession session({kStart, 48000, 400, "内蔵オーディオ アナログステレオ"});
    session.Record({EAR_RIGHT, 1000, -42.6, EMethod::AutoUp, EFlag::Ok, kStart + 61});
    session.Record({EAR_LEFT, 16000, 0.0, EMethod::AutoUp, EFlag::AboveRange, kStart + 300});
    session.Record({EAR_LEFT, 125, -61.1, EMethod::AutoDown, EFlag::BelowRange, kStart + 400});
    session.Record({EAR_LEFT, 3000, -7.2, EMethod::Manual, EFlag::Ok, kStart + 500, -0.6});
    // Below the slider's bottom, as played: the relative level is negative.
    session.Record({EAR_RIGHT, 500, -71.2, EMethod::Manual, EFlag::Ok, kStart + 600, -45.0});

    const std::string text = SessionToCsv(session);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "# Velmora 1.0");
    EXPECT_EQ(lines[1], "# started_at: 2026-12-16T11:15:00+01:00");
    EXPECT_EQ(lines[2], "# sample_rate_hz: 48000");
    EXPECT_EQ(lines[3], "# interval_ms: 400");
    EXPECT_EQ(lines[4], "# sound_output: 内蔵オーディオ アナログステレオ");
    EXPECT_EQ(lines[5], "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,slider_dbfs,level_db_hl");
    EXPECT_EQ(lines[6], "left,125,-61.1,-1.1,auto_down,below_range,2026-12-16T11:21:40+01:00,,");
    EXPECT_EQ(lines[7], "left,3000,-7.2,52.8,manual,ok,2026-12-16T11:23:20+01:00,-0.6,");
    EXPECT_EQ(lines[8], "left,16000,0.0,60.0,auto_up,above_range,2026-12-16T11:20:00+01:00,,");
    EXPECT_EQ(lines[9], "right,500,-71.2,-11.2,manual,ok,2026-12-16T11:25:00+01:00,-45.0,");
    EXPECT_EQ(lines[10], "right,1000,-42.6,17.4,auto_up,ok,2026-12-16T11:16:01+01:00,,");
    EXPECT_EQ(UtcStamp(kStart), "20261216T101500Z");

    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_EQ(read.session->m_info.startTime, kStart);
    EXPECT_EQ(read.session->m_info.nSampleRate, 48000);
    EXPECT_EQ(read.session->m_info.nInterval, 400);
    EXPECT_EQ(read.session->m_info.soundOutput, session.m_info.soundOutput);
    ASSERT_EQ(read.session->m_results.size(), session.m_results.size());
    for (std::size_t i = 0; i < session.m_results.size(); ++i) {
        const ResultRecord& a = session.m_results[i];
        const ResultRecord& b = read.session->m_results[i];
        EXPECT_EQ(a.nEar, b.nEar);
        EXPECT_EQ(a.nFrequency, b.nFrequency);
        EXPECT_DOUBLE_EQ(a.dLevelDbfs, b.dLevelDbfs);
        EXPECT_EQ(a.method, b.method);
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_EQ(a.recordedAt, b.recordedAt);
        EXPECT_EQ(a.sliderDbfs, b.sliderDbfs);
    }
}

TEST_F(SessionCsvTest, DamagedFilesAreReportedNotRead)
{
    const std::string columns = "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at\n";
    const std::string goodRow = "left,1000,-30.0,30.0,manual,ok,2026-12-16T11:16:00+01:00\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"header lines only", kValidHeader},
        {"not a session at all", "\x89PNG\r\n\x1a\n\x00\x01garbage"},
        {"cut off in a row", kValidHeader + columns + goodRow + "right,2000,-1"},
        {"no start time", "# sample_rate_hz: 48000\n# interval_ms: 400\n" + columns + goodRow},
        {"a column missing", std::string(kValidHeader) + "ear,frequency_hz,level_dbfs,method,flag\n"},
        {"unknown ear", kValidHeader + columns + "middle,1000,-30.0,30.0,manual,ok,2026-12-16T11:16:00+01:00\n"},
        {"not a test frequency", kValidHeader + columns + "left,1001,-30.0,30.0,manual,ok,2026-12-16T11:16:00+01:00\n"},
        {"level above the range", kValidHeader + columns + "left,1000,3.0,63.0,manual,ok,2026-12-16T11:16:00+01:00\n"},
        {"level not a number", kValidHeader + columns + "left,1000,-3x,57.0,manual,ok,2026-12-16T11:16:00+01:00\n"},
        {"unknown method", kValidHeader + columns + "left,1000,-30.0,30.0,guess,ok,2026-12-16T11:16:00+01:00\n"},
        {"bad time", kValidHeader + columns + "left,1000,-30.0,30.0,manual,ok,yesterday\n"},
        {"slider level not a number", kValidHeader + columns.substr(0, columns.size() - 1) + ",slider_dbfs\n" +
                                          "left,1000,-30.0,30.0,manual,ok,2026-12-16T11:16:00+01:00,top\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CsvReadResult read = SessionFromCsv(c.text);
        EXPECT_FALSE(read.session);
        EXPECT_FALSE(read.error.empty());
    }
}

TEST_F(SessionCsvTest, UnknownColumnsAreIgnoredAndKnownOnesReadByName)
{
    // As a spreadsheet might save it: a BOM, CRLF, a note column with a quoted comma.
    const std::string text = std::string("\xEF\xBB\xBF") + kValidHeader +
                             "# comment: added by hand\r\n"
                             "ear,note,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,extra\r\n"
                             "right,\"quiet room, evening\",4000,-25.8,34.2,auto_down,ok,"
                             "2026-12-16T10:20:00+00:00,x\r\n";
    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_EQ(read.session->m_info.soundOutput, "Kopfhörer");
    EXPECT_EQ(read.session->m_info.startTime, kStart);
    ASSERT_EQ(read.session->m_results.size(), 1u);
    const ResultRecord& record = read.session->m_results[0];
    EXPECT_EQ(record.nEar, EAR_RIGHT);
    EXPECT_EQ(record.nFrequency, 4000);
    EXPECT_DOUBLE_EQ(record.dLevelDbfs, -25.8);
    EXPECT_EQ(record.method, EMethod::AutoDown);
    EXPECT_EQ(record.recordedAt, kStart + 300);
    EXPECT_FALSE(record.sliderDbfs) << "a file from before the slider's level was kept";
}

TEST_F(SessionCsvTest, TheSliderLevelIsFoundByNameAmongLaterColumns)
{
    const std::string text = std::string(kValidHeader) +
                             "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,level_db_hl,slider_dbfs\n"
                             "left,125,-49.3,10.7,manual,ok,2026-12-16T10:20:00+00:00,,0.0\n"
                             "left,250,-38.9,21.1,manual,ok,2026-12-16T10:21:00+00:00,,\n";
    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    ASSERT_EQ(read.session->m_results.size(), 2u);
    EXPECT_EQ(read.session->m_results[0].sliderDbfs, 0.0);
    EXPECT_EQ(read.session->m_results[0].Shortfall(), EShortfall::Unknown);
    EXPECT_FALSE(read.session->m_results[1].sliderDbfs);
    EXPECT_EQ(read.session->m_results[1].Shortfall(), EShortfall::None);
}

TEST_F(SessionCsvTest, AGuidedTestAddsItsFiguresAndTheTrailingColumnsOfItsRows)
{
    CResultSession session({kStart, 48000, 400, "Kopfhörer"});
    session.Record({EAR_RIGHT, 1000, -35.0, EMethod::Guided, EFlag::Ok, kStart + 61});
    session.Record({EAR_RIGHT, 4000, 0.0, EMethod::Guided, EFlag::AboveRange, kStart + 90});
    session.Record({EAR_RIGHT, 6000, -52.5, EMethod::Guided, EFlag::Unreliable, kStart + 100});
    session.Record({EAR_LEFT, 1000, -42.6, EMethod::Manual, EFlag::Ok, kStart + 120});
    GuidedFigures guided;
    guided.nFalseAlarms = 1;
    guided.nCatchTrials = 7;
    guided.nGapPresses = 4;
    guided.dMedianResponseMs = 412.4;
    guided.retest = std::pair{EAR_RIGHT, 5.0};
    guided.counts[{EAR_RIGHT, 1000}] = {3, 2};
    guided.counts[{EAR_RIGHT, 4000}] = {0, 0};
    guided.counts[{EAR_RIGHT, 6000}] = {5, 1};
    session.m_guided = guided;

    const std::string text = SessionToCsv(session);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[5], "# guided_false_alarms: 1");
    EXPECT_EQ(lines[6], "# guided_catch_trials: 7");
    EXPECT_EQ(lines[7], "# guided_gap_presses: 4");
    EXPECT_EQ(lines[8], "# guided_retest_1000_db: right:+5.0");
    EXPECT_EQ(lines[9], "# guided_median_response_ms: 412");
    EXPECT_EQ(lines[10], "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,slider_dbfs,level_db_hl,ascents,responses");
    EXPECT_EQ(lines[11], "left,1000,-42.6,17.4,manual,ok,2026-12-16T11:17:00+01:00,,,,");
    EXPECT_EQ(lines[12], "right,1000,-35.0,25.0,guided,ok,2026-12-16T11:16:01+01:00,,,3,2");
    EXPECT_EQ(lines[13], "right,4000,0.0,60.0,guided,above_range,2026-12-16T11:16:30+01:00,,,0,0");
    EXPECT_EQ(lines[14], "right,6000,-52.5,7.5,guided,unreliable,2026-12-16T11:16:40+01:00,,,5,1");

    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    ASSERT_EQ(read.session->m_results.size(), 4u);
    EXPECT_EQ(read.session->m_results[1].method, EMethod::Guided);
    EXPECT_EQ(read.session->m_results[2].flag, EFlag::AboveRange);
    EXPECT_EQ(read.session->m_results[3].nFrequency, 6000);
    EXPECT_EQ(read.session->m_results[3].flag, EFlag::Unreliable);
    ASSERT_TRUE(read.session->m_guided);
    EXPECT_EQ(read.session->m_guided->nGapPresses, 4);
    EXPECT_EQ(read.session->m_guided->counts, guided.counts);
}

// The room's noise beside each watched threshold comes back as written; a
// threshold the microphone did not hear keeps none, and a noise that is no
// level makes the file unreadable.
TEST_F(SessionCsvTest, TheRoomsNoiseBesideEachGuidedThresholdIsWrittenAndReadBack)
{
    CResultSession session({kStart, 48000, 400, "Kopfhörer"});
    session.Record({EAR_RIGHT, 1000, -35.0, EMethod::Guided, EFlag::Ok, kStart + 61});
    session.Record({EAR_RIGHT, 4000, -40.0, EMethod::Guided, EFlag::Ok, kStart + 90});
    session.Record({EAR_LEFT, 1000, -42.6, EMethod::Manual, EFlag::Ok, kStart + 120});
    GuidedFigures guided;
    guided.nCatchTrials = 2;
    guided.bNoiseWatched = true;
    guided.counts[{EAR_RIGHT, 1000}] = {3, 2, ThresholdNoise{-81.25, 1.5, 38.7, 2}};
    guided.counts[{EAR_RIGHT, 4000}] = {2, 2, ThresholdNoise{-90.0, -0.04, std::nullopt, 0}};
    session.m_guided = guided;

    const std::string text = SessionToCsv(session);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[8], "# guided_room_noise: watched");
    EXPECT_EQ(lines[9], "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,slider_dbfs,level_db_hl,"
                        "ascents,responses,noise_dbfs,noise_rise_db,noise_db_spl,noise_repeats");
    EXPECT_EQ(lines[10], "left,1000,-42.6,17.4,manual,ok,2026-12-16T11:17:00+01:00,,,,,,,,");
    EXPECT_EQ(lines[11], "right,1000,-35.0,25.0,guided,ok,2026-12-16T11:16:01+01:00,,,3,2,-81.2,1.5,38.7,2");
    EXPECT_EQ(lines[12], "right,4000,-40.0,20.0,guided,ok,2026-12-16T11:16:30+01:00,,,2,2,-90.0,0.0,,0");

    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    ASSERT_TRUE(read.session->m_guided);
    EXPECT_TRUE(read.session->m_guided->bNoiseWatched);
    const GuidedCounts& at1000 = read.session->m_guided->counts.at({EAR_RIGHT, 1000});
    ASSERT_TRUE(at1000.noise);
    EXPECT_DOUBLE_EQ(at1000.noise->dMedianDbfs, -81.2);
    EXPECT_DOUBLE_EQ(*at1000.noise->dMedianDbSpl, 38.7);
    EXPECT_EQ(at1000.noise->nRepeats, 2);
    EXPECT_FALSE(read.session->m_guided->counts.at({EAR_RIGHT, 4000}).noise->dMedianDbSpl);

    std::string damaged = text;
    damaged.replace(damaged.find(",-90.0,"), 7, ",nan,");
    EXPECT_FALSE(SessionFromCsv(damaged).session);
    // Without the line, a session was never watched.
    std::string unwatched = text;
    unwatched.erase(unwatched.find("# guided_room_noise: watched\n"), 29);
    ASSERT_TRUE(SessionFromCsv(unwatched).session);
    EXPECT_FALSE(SessionFromCsv(unwatched).session->m_guided->bNoiseWatched);
}

namespace {

// A comma-decimal locale for the whole process, as Qt sets the user's one: made
// from the system's locale sources into a private folder when it is not installed.
class CommaLocale {
public:
    CommaLocale() : m_savedC(setlocale(LC_ALL, nullptr)), m_savedCpp(std::locale())
    {
        if (setlocale(LC_ALL, kName) == nullptr) {
            char pattern[] = "/tmp/velmora-locale-XXXXXX";
            if (mkdtemp(pattern) == nullptr)
                return;
            m_folder = pattern;
            const std::string command = "localedef -i de_DE -f UTF-8 " + m_folder + "/" + kName + " 2>/dev/null";
            if (std::system(command.c_str()) != 0 && !std::filesystem::exists(m_folder + "/" + kName))
                return;
            setenv("LOCPATH", m_folder.c_str(), 1);
            if (setlocale(LC_ALL, kName) == nullptr)
                return;
        }
        std::locale::global(std::locale(kName));
        m_bActive = true;
    }
    ~CommaLocale()
    {
        std::locale::global(m_savedCpp);
        setlocale(LC_ALL, m_savedC.c_str());
        if (!m_folder.empty()) {
            unsetenv("LOCPATH");
            std::filesystem::remove_all(m_folder);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    static constexpr const char* kName = "de_DE.UTF-8";
    bool m_bActive = false;

private:
    std::string m_savedC;
    std::locale m_savedCpp;
    std::string m_folder;
};

} // namespace

TEST_F(SessionCsvTest, NumbersUseAPointUnderACommaLocale)
{
    CResultSession session({kStart, 48000, 1000, "out"});
    session.m_info.nVolumePercent = 1000;
    session.Record({EAR_LEFT, 1000, -40.2, EMethod::Manual, EFlag::Ok, kStart + 61});
    const CommaLocale locale;
    ASSERT_TRUE(locale.m_bActive) << "the locale sources come with the package 'locales'";
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the C library really uses a comma now";

    const std::string text = SessionToCsv(session);
    const std::vector<std::string> lines = Lines(text);
    EXPECT_EQ(lines.at(3), "# interval_ms: 1000");
    EXPECT_EQ(lines.at(5), "# volume_percent: 1000");
    EXPECT_EQ(lines.back(), "left,1000,-40.2,19.8,manual,ok,2026-12-16T11:16:01+01:00,,");
    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_EQ(read.session->m_info.nInterval, 1000);
    EXPECT_DOUBLE_EQ(read.session->m_results.at(0).dLevelDbfs, -40.2);
}

TEST_F(SessionCsvTest, AnOutputNameNeverBecomesAFormulaAndReadsBackExactly)
{
    const struct {
        const char* name;
        const char* header;
    } cases[] = {
        {"Null, =HYPERLINK(\"http://x\")", "\"Null, '=HYPERLINK(\"\"http://x\"\")\""},
        {"=1+1", "\"'=1+1\""},
        {"+49", "\"'+49\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tcmd", "\"'\tcmd\""},
        {"'=quoted", "\"''=quoted\""},
        {"a,,  -b", "\"a,,  '-b\""},
        {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
        {"Speaker-2 = main", "Speaker-2 = main"},
        {"'plain", "\"''plain\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CResultSession session({kStart, 44100, 500, c.name});
        session.Record({EAR_LEFT, 1000, -40.2, EMethod::Manual, EFlag::Ok, kStart + 61});
        const std::string text = SessionToCsv(session);
        EXPECT_EQ(Lines(text).at(4), std::string("# sound_output: ") + c.header);
        const CsvReadResult read = SessionFromCsv(text);
        ASSERT_TRUE(read.session) << read.error;
        EXPECT_EQ(read.session->m_info.soundOutput, c.name);
    }
}

TEST_F(SessionCsvTest, VolumeAndMuteAreRecordedWhenKnown)
{
    const struct {
        int nVolume;
        bool bMuted;
        const char* lines;
    } cases[] = {
        {-1, false, ""},
        {0, true, "# volume_percent: 0\n# muted: yes\n"},
        {153, false, "# volume_percent: 153\n# muted: no\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nVolume);
        CResultSession session({kStart, 44100, 500, "out"});
        session.m_info.nVolumePercent = c.nVolume;
        session.m_info.bMuted = c.bMuted;
        const std::string text = SessionToCsv(session);
        EXPECT_NE(text.find(std::string("# sound_output: out\n") + c.lines + RESULT_COLUMNS), std::string::npos)
            << text;
        const CsvReadResult read = SessionFromCsv(text);
        ASSERT_TRUE(read.session) << read.error;
        EXPECT_EQ(read.session->m_info.nVolumePercent, c.nVolume);
        EXPECT_EQ(read.session->m_info.bMuted, c.bMuted);
    }
}

TEST_F(SessionCsvTest, ValuesThatAreNoNumbersMakeTheFileUnreadable)
{
    const std::string columns = "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at\n";
    const auto row = [](const char* level) {
        return std::string("left,1000,") + level + ",0.0,manual,ok,2026-12-16T11:16:00+01:00\n";
    };
    const std::string cases[] = {
        kValidHeader + columns + row("nan"),
        kValidHeader + columns + row("-nan"),
        kValidHeader + columns + row("NAN"),
        kValidHeader + columns + row("inf"),
        kValidHeader + columns + row("-inf"),
        kValidHeader + columns + row("-1e400"),
        kValidHeader + columns + row("-120.1"),
        kValidHeader + columns + row("0.1"),
        kValidHeader + columns + row("-40,2"),
        std::string(kValidHeader) + "# volume_percent: nan\n" + columns + row("-30.0"),
        std::string(kValidHeader) + "# volume_percent: -5\n" + columns + row("-30.0"),
        std::string(kValidHeader) + "# volume_percent: 50\n# muted: maybe\n" + columns + row("-30.0"),
        "# started_at: 2026-12-16T11:15:00+01:00\n# sample_rate_hz: 0\n# interval_ms: 400\n" + columns +
            row("-30.0"),
        "# started_at: 2026-12-16T11:15:00+01:00\n# sample_rate_hz: 44100\n# interval_ms: -1\n" + columns +
            row("-30.0"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const CsvReadResult read = SessionFromCsv(text);
        EXPECT_FALSE(read.session);
        EXPECT_FALSE(read.error.empty());
    }
    EXPECT_TRUE(SessionFromCsv(kValidHeader + columns + row("-120.0")).session) << "the range's ends are levels";
}

TEST_F(SessionCsvTest, ValuesOutOfTheirRangeMakeTheFileUnreadable)
{
    const std::string columns = std::string(RESULT_COLUMNS) + "\n";
    const std::string profile =
        "# profile: A\n# profile_method: spl\n# profile_created_at: 2026-12-01T10:00:00+09:00\n";
    const auto row = [](const std::string& recordedAt, const char* slider, const char* dbHl) {
        return "left,1000,-30.0,30.0,manual,ok," + recordedAt + "," + slider + "," + dbHl + "\n";
    };
    const std::string at = "2026-12-16T11:16:00+01:00";
    const auto header = [](const char* rate, const char* interval) {
        return std::string("# started_at: 2026-12-16T11:15:00+01:00\n# sample_rate_hz: ") + rate +
               "\n# interval_ms: " + interval + "\n";
    };
    const auto masked = [](const char* field) {
        return std::string(kValidHeader) + "# guided_false_alarms: 0\n# guided_catch_trials: 2\n" + RESULT_COLUMNS +
               ",ascents,responses,masking_dbfs\nleft,1000,-30.0,30.0,guided,ok,2026-12-16T11:16:00+01:00,,,3,2," +
               field + "\n";
    };
    // A watched guided row whose noise columns hold fields.
    const auto noise = [](const char* fields) {
        return std::string(kValidHeader) +
               "# guided_false_alarms: 0\n# guided_catch_trials: 2\n# guided_room_noise: watched\n" +
               RESULT_COLUMNS + ",ascents,responses,noise_dbfs,noise_rise_db,noise_db_spl,noise_repeats\n" +
               "left,1000,-30.0,30.0,guided,ok,2026-12-16T11:16:00+01:00,,,3,2," + fields + "\n";
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"slider nan", kValidHeader + columns + row(at, "nan", "")},
        {"slider inf", kValidHeader + columns + row(at, "-inf", "")},
        {"slider huge", kValidHeader + columns + row(at, "1e30", "")},
        {"slider above the top", kValidHeader + columns + row(at, "250", "")},
        {"slider below the bottom", kValidHeader + columns + row(at, "-60.1", "")},
        {"hearing level nan", kValidHeader + profile + columns + row(at, "", "nan")},
        {"hearing level inf", kValidHeader + profile + columns + row(at, "", "inf")},
        {"hearing level huge", kValidHeader + profile + columns + row(at, "", "1e300")},
        {"hearing level not a number", kValidHeader + profile + columns + row(at, "", "x")},
        {"offset above any profile's", kValidHeader + profile + columns + row(at, "", "130.1")},
        {"sample rate not the program's", header("3", "500") + columns + row(at, "", "")},
        {"sample rate not the program's", header("96000", "500") + columns + row(at, "", "")},
        {"interval below the dialog's", header("44100", "5") + columns + row(at, "", "")},
        {"interval above the dialog's", header("44100", "1001") + columns + row(at, "", "")},
        {"time with negative parts", kValidHeader + columns + row("2026-12-16T-5:-9:-1+01:00", "", "")},
        {"31 February", kValidHeader + columns + row("2026-02-31T11:16:00+01:00", "", "")},
        {"29 February of a common year", kValidHeader + columns + row("2026-02-29T11:16:00+01:00", "", "")},
        {"offset with two signs", kValidHeader + columns + row("2026-12-16T11:16:00+-3:00", "", "")},
        {"trailing text", kValidHeader + columns + row("2026-12-16T11:16:00+01:00x", "", "")},
        {"offset without its colon", kValidHeader + columns + row("2026-12-16T11:16:00+0100", "", "")},
        {"no offset", kValidHeader + columns + row("2026-12-16T11:16:00", "", "")},
        {"second 60", kValidHeader + columns + row("2026-12-16T11:16:60+01:00", "", "")},
        {"noise nan", noise("nan,3.0,,0")},
        {"noise far beyond full scale", noise("1e300,3.0,,0")},
        {"noise below the microphone's floor", noise("-150.1,3.0,,0")},
        {"noise rise infinite", noise("-70.0,inf,,0")},
        {"noise in dB SPL nan", noise("-70.0,3.0,nan,0")},
        {"noise in dB SPL huge", noise("-70.0,3.0,1e30,0")},
        {"masking nan", masked("nan")},
        {"masking above full scale", masked("0.1")},
        {"masking huge", masked("-1e300")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CsvReadResult read = SessionFromCsv(c.text);
        EXPECT_FALSE(read.session);
        EXPECT_FALSE(read.error.empty());
    }
    const CsvReadResult read = SessionFromCsv(header("44100", "1000") + profile + columns +
                                              row("2028-02-29T23:59:59-12:00", "-60.0", "100.0"));
    ASSERT_TRUE(read.session) << "the ends of every range are read: " << read.error;
    EXPECT_EQ(read.session->m_results[0].recordedAt, 1835481599 /* 2028-02-29T23:59:59Z */ + 12 * 3600);
    EXPECT_EQ(read.session->m_info.profile->OffsetAt(1000), 130.0);
    const CsvReadResult noisy = SessionFromCsv(noise("-150.0,-3.04,45.06,1"));
    ASSERT_TRUE(noisy.session) << noisy.error;
    const ThresholdNoise heard = *noisy.session->m_guided->counts.at({EAR_LEFT, 1000}).noise;
    EXPECT_EQ(heard, (ThresholdNoise{-150.0, -3.0, 45.1, 1})) << "taken to the one decimal written back";
}

TEST_F(SessionCsvTest, AMuteWithoutAVolumeIsKeptOnRewrite)
{
    const CsvReadResult read = SessionFromCsv(kValidHeader + std::string("# muted: yes\n") + RESULT_COLUMNS + "\n");
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_TRUE(read.session->m_info.bMuted);
    const CsvReadResult again = SessionFromCsv(SessionToCsv(*read.session));
    ASSERT_TRUE(again.session) << again.error;
    EXPECT_TRUE(again.session->m_info.bMuted);
    EXPECT_EQ(again.session->m_info.nVolumePercent, -1);
}

TEST_F(SessionCsvTest, ProfileGivesHearingLevelsAndComesBack)
{
    const SessionProfile calibration{
        "ヘッドホン A", "spl", "2026-12-01T10:00:00+09:00", {{1000, 67.5}, {125, 95.0}, {6000, 80.3}}, EEarphoneType::Circumaural, {6000}};
    CResultSession session({kStart, 48000, 400, "Headphones", 40, false, calibration});
    session.Record({EAR_RIGHT, 1000, -42.6, EMethod::Manual, EFlag::Ok, kStart + 61});
    session.Record({EAR_RIGHT, 125, -60.0, EMethod::AutoDown, EFlag::BelowRange, kStart + 62});
    session.Record({EAR_RIGHT, 8000, -30.0, EMethod::Manual, EFlag::Ok, kStart + 63}); // no offset there
    session.Record({EAR_RIGHT, 6000, -50.0, EMethod::Guided, EFlag::Ok, kStart + 64});

    const std::vector<std::string> lines = Lines(SessionToCsv(session));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[5], "# volume_percent: 40");
    EXPECT_EQ(lines[6], "# muted: no");
    EXPECT_EQ(lines[7], "# profile: ヘッドホン A");
    EXPECT_EQ(lines[8], "# profile_method: spl");
    EXPECT_EQ(lines[9], "# profile_created_at: 2026-12-01T10:00:00+09:00");
    EXPECT_EQ(lines[10], "# profile_estimated_hz: 6000");
    EXPECT_EQ(lines[12], "right,125,-60.0,0.0,auto_down,below_range,2026-12-16T11:16:02+01:00,,35.0");
    EXPECT_EQ(lines[13], "right,1000,-42.6,17.4,manual,ok,2026-12-16T11:16:01+01:00,,24.9");
    EXPECT_EQ(lines[14], "right,6000,-50.0,10.0,guided,ok,2026-12-16T11:16:04+01:00,,30.3");
    EXPECT_EQ(lines[15], "right,8000,-30.0,30.0,manual,ok,2026-12-16T11:16:03+01:00,,");

    const CsvReadResult read = SessionFromCsv(SessionToCsv(session));
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_EQ(read.session->m_info.nVolumePercent, 40);
    ASSERT_TRUE(read.session->m_info.profile);
    const SessionProfile& profile = *read.session->m_info.profile;
    EXPECT_EQ(profile.name, "ヘッドホン A");
    EXPECT_EQ(profile.method, "spl");
    EXPECT_EQ(profile.createdAt, "2026-12-01T10:00:00+09:00");
    EXPECT_EQ(profile.offsetsDb, session.m_info.profile->offsetsDb);
    EXPECT_EQ(profile.estimatedHz, std::set<int>{6000});
}

TEST_F(SessionCsvTest, WithoutProfileLevelsStayRelative)
{
    const CsvReadResult read =
        SessionFromCsv(std::string(kValidHeader) + "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at\n"
                                                   "right,1000,-42.6,17.4,manual,ok,2026-12-16T11:16:01+01:00\n");
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_FALSE(read.session->m_info.profile);
    EXPECT_EQ(read.session->m_info.nVolumePercent, -1);
    CResultSession session({kStart, 48000, 400, "Headphones"});
    session.Record({EAR_RIGHT, 1000, -42.6, EMethod::Manual, EFlag::Ok, kStart + 61});
    const std::string text = SessionToCsv(session);
    EXPECT_EQ(text.find("# profile"), std::string::npos);
    EXPECT_EQ(text.find("# volume_percent"), std::string::npos);
}

// The figures come back as written, and the verdict as the test decided it.
TEST_F(SessionCsvTest, GuidedFiguresAndVerdictComeBackFromTheFile)
{
    const auto figures = [](int nFalseAlarms, int nCatchTrials, std::optional<std::pair<int, double>> retest,
                            std::optional<double> median, std::array<bool, 3> flags, int nGapPresses = 0) {
        GuidedFigures guided;
        guided.nFalseAlarms = nFalseAlarms;
        guided.nGapPresses = nGapPresses;
        guided.nCatchTrials = nCatchTrials;
        guided.retest = retest;
        guided.dMedianResponseMs = median;
        guided.bFalseAlarmFlag = flags[0];
        guided.bRetestFlag = flags[1];
        guided.bRetestAsk = flags[2];
        guided.counts[{EAR_RIGHT, 1000}] = {3, 2};
        guided.counts[{EAR_LEFT, 4000}] = {5, 0};
        return guided;
    };
    const struct {
        const char* what;
        GuidedFigures guided;
        const char* lines; // between the sound output and the column row
    } cases[] = {
        {"reliable, retest right 5 dB higher",
         figures(1, 7, std::pair{EAR_RIGHT, 5.0}, 412.0, {false, false, false}),
         "# guided_false_alarms: 1\n# guided_catch_trials: 7\n# guided_gap_presses: 0\n"
         "# guided_retest_1000_db: right:+5.0\n# guided_median_response_ms: 412\n"},
        {"retest left 10 dB lower, many false alarms, no median",
         figures(3, 8, std::pair{EAR_LEFT, -10.0}, std::nullopt, {true, true, true}),
         "# guided_false_alarms: 3\n# guided_catch_trials: 8\n# guided_gap_presses: 0\n"
         "# guided_retest_1000_db: left:-10.0\n"},
        {"flagged retest that asks for nothing, two false alarms in eight",
         figures(2, 8, std::pair{EAR_RIGHT, 7.5}, 385.0, {false, true, false}),
         "# guided_false_alarms: 2\n# guided_catch_trials: 8\n# guided_gap_presses: 0\n"
         "# guided_retest_1000_db: right:+7.5\n# guided_median_response_ms: 385\n"},
        {"stopped before the retest and any catch trial",
         figures(0, 0, std::nullopt, std::nullopt, {false, false, false}),
         "# guided_false_alarms: 0\n# guided_catch_trials: 0\n# guided_gap_presses: 0\n"},
        {"late presses in gaps apart from the catch trials: reliable",
         figures(0, 2, std::nullopt, 300.0, {false, false, false}, 4),
         "# guided_false_alarms: 0\n# guided_catch_trials: 2\n# guided_gap_presses: 4\n"
         "# guided_median_response_ms: 300\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CResultSession session({kStart, 48000, 400, "out"});
        session.Record({EAR_RIGHT, 1000, -35.0, EMethod::Guided, EFlag::Ok, kStart + 61});
        session.Record({EAR_LEFT, 4000, 0.0, EMethod::Guided, EFlag::AboveRange, kStart + 90});
        session.Record({EAR_LEFT, 1000, -42.6, EMethod::Manual, EFlag::Ok, kStart + 120});
        session.m_guided = c.guided;
        const std::string text = SessionToCsv(session);
        EXPECT_NE(text.find(std::string("# sound_output: out\n") + c.lines + RESULT_COLUMNS), std::string::npos)
            << text;

        const CsvReadResult read = SessionFromCsv(text);
        ASSERT_TRUE(read.session) << read.error;
        ASSERT_TRUE(read.session->m_guided);
        EXPECT_EQ(*read.session->m_guided, c.guided);
        EXPECT_EQ(read.session->m_guided->IsReliable(), c.guided.IsReliable());
    }
}

TEST_F(SessionCsvTest, FilesWithoutGuidedLinesHaveNoGuidedFigures)
{
    const std::string columns = "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,ascents,responses\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a manual session", SessionToCsv([] {
             CResultSession session({kStart, 48000, 400, "out"});
             session.Record({EAR_LEFT, 1000, -42.6, EMethod::Manual, EFlag::Ok, kStart + 61});
             return session;
         }())},
        {"counts without the figures they belong to",
         kValidHeader + columns + "left,1000,-30.0,30.0,guided,ok,2026-12-16T11:16:00+01:00,3,2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CsvReadResult read = SessionFromCsv(c.text);
        ASSERT_TRUE(read.session) << read.error;
        EXPECT_EQ(read.session->m_results.size(), 1u);
        EXPECT_FALSE(read.session->m_guided);
    }
}

TEST_F(SessionCsvTest, DamagedGuidedLinesOrCountsMakeTheFileUnreadable)
{
    const std::string figures = "# guided_false_alarms: 1\n# guided_catch_trials: 7\n";
    const std::string columns = "ear,frequency_hz,level_dbfs,level_db,method,flag,recorded_at,ascents,responses\n";
    const auto row = [](const char* method, const char* counts) {
        return std::string("left,1000,-30.0,30.0,") + method + ",ok,2026-12-16T11:16:00+01:00," + counts + "\n";
    };
    const std::string good = columns + row("guided", "3,2");
    const auto lines = [&good](const std::string& guidedLines) { return kValidHeader + guidedLines + good; };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"false alarms not a number", lines("# guided_false_alarms: x\n# guided_catch_trials: 7\n")},
        {"negative false alarms", lines("# guided_false_alarms: -1\n# guided_catch_trials: 7\n")},
        {"catch trials not whole", lines("# guided_false_alarms: 1\n# guided_catch_trials: 1.5\n")},
        {"catch trials missing", lines("# guided_false_alarms: 1\n")},
        {"false alarms missing", lines("# guided_catch_trials: 7\n# guided_retest_1000_db: right:+5.0\n")},
        {"retest of no ear", lines(figures + "# guided_retest_1000_db: +5.0\n")},
        {"retest of an unknown ear", lines(figures + "# guided_retest_1000_db: middle:+5.0\n")},
        {"retest with a decimal comma", lines(figures + "# guided_retest_1000_db: right:+5,0\n")},
        {"retest with two signs", lines(figures + "# guided_retest_1000_db: right:+-5.0\n")},
        {"retest not a number", lines(figures + "# guided_retest_1000_db: right:nan\n")},
        {"retest beyond the levels", lines(figures + "# guided_retest_1000_db: left:-60.5\n")},
        {"negative median", lines(figures + "# guided_median_response_ms: -3\n")},
        {"infinite median", lines(figures + "# guided_median_response_ms: inf\n")},
        {"median past a minute", lines(figures + "# guided_median_response_ms: 1e300\n")},
        {"false alarms past any test", lines("# guided_false_alarms: 2000000000\n# guided_catch_trials: 7\n")},
        {"ascents not a number", kValidHeader + figures + columns + row("guided", "three,2")},
        {"responses missing", kValidHeader + figures + columns + row("guided", "3,")},
        {"more responses than ascents", kValidHeader + figures + columns + row("guided", "2,3")},
        {"counts on a manual row", kValidHeader + figures + columns + row("manual", "3,2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CsvReadResult read = SessionFromCsv(c.text);
        EXPECT_FALSE(read.session);
        EXPECT_FALSE(read.error.empty());
    }
    const CsvReadResult read =
        SessionFromCsv(lines(figures + "# guided_retest_1000_db: left:-60.0\n# guided_median_response_ms: 412.6\n"));
    ASSERT_TRUE(read.session) << "the whole span of levels is a difference: " << read.error;
    EXPECT_NE(SessionToCsv(*read.session).find("# guided_median_response_ms: 413\n"), std::string::npos);
    EXPECT_EQ(read.session->m_guided->dMedianResponseMs, 413.0) << "read as it is written back";
    ASSERT_TRUE(read.session->m_guided);
    EXPECT_EQ(read.session->m_guided->counts.at({EAR_LEFT, 1000}), (GuidedCounts{3, 2}));
}
