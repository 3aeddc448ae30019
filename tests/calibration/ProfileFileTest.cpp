#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CProfileStore.h"
#include "JsonFile.h"

namespace {

CalibrationProfile Biological()
{
    CalibrationProfile profile;
    profile.name = "ヘッドホン A";
    profile.soundOutput = "Built-in Audio Analog Stereo";
    profile.nVolumePercent = 40;
    profile.method = ECalibrationMethod::Biological;
    profile.createdAt = "2026-12-20T10:15:00+09:00";
    profile.offsets = {{1000, 55.5}, {4000, 60.0}};
    profile.listeners = {{{1000, -54.0}, {4000, -60.0}}, {{1000, -57.0}, {4000, -60.0}}};
    return profile;
}

class ProfileFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-profiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_root / name, std::ios::binary) << text;
    }

    std::filesystem::path m_root;
};

} // namespace

TEST(ProfileFileTest, RoundTripKeepsEveryFieldAndUnknownKeys)
{
    CalibrationProfile profile = Biological();
    profile.bEstimatedFrom1000 = true;
    profile.microphone = MicrophoneCalibration{"Built-in Audio Analog Stereo マイク", 121.5};
    profile.unknownKeys = {{"earphone_model", "HD 280"}, {"notes", {{"room", "quiet"}}}};
    const std::string text = ProfileToJson(profile);
    const ProfileReadResult read = ProfileFromJson(text);
    ASSERT_TRUE(read.profile) << read.error;
    const CalibrationProfile& back = *read.profile;
    EXPECT_EQ(back.name, profile.name);
    EXPECT_EQ(back.soundOutput, profile.soundOutput);
    EXPECT_EQ(back.nVolumePercent, 40);
    EXPECT_EQ(back.method, ECalibrationMethod::Biological);
    EXPECT_EQ(back.createdAt, profile.createdAt);
    EXPECT_EQ(back.offsets, profile.offsets);
    EXPECT_TRUE(back.bEstimatedFrom1000);
    EXPECT_EQ(back.listeners, profile.listeners);
    EXPECT_EQ(back.microphone, profile.microphone);
    EXPECT_EQ(back.unknownKeys, profile.unknownKeys);
    EXPECT_EQ(ProfileToJson(back), text);
    EXPECT_NE(text.find("\"ヘッドホン A\""), std::string::npos) << "names stay readable";
}

TEST(ProfileFileTest, ReadsTheDocumentedExample)
{
    const ProfileReadResult read = ProfileFromJson(R"({
      "format": 1, "name": "ヘッドホン A", "sound_output": "Built-in Audio Analog Stereo",
      "volume_percent": 40, "method": "spl", "created_at": "2026-12-20T10:15:00+09:00",
      "offsets_db": {"125": 95.0, "1000": 67.5, "16000": 98.0}, "vendor": [1, 2]})");
    ASSERT_TRUE(read.profile) << read.error;
    EXPECT_EQ(read.profile->method, ECalibrationMethod::Spl);
    const SessionProfile session = read.profile->ForSession();
    EXPECT_EQ(session.method, "spl");
    EXPECT_EQ(session.OffsetAt(1000), 67.5);
    EXPECT_EQ(session.OffsetAt(2000), std::nullopt);
    EXPECT_FALSE(read.profile->bEstimatedFrom1000);
    EXPECT_FALSE(read.profile->microphone);
    EXPECT_NE(ProfileToJson(*read.profile).find("\"vendor\""), std::string::npos);
}

TEST(ProfileFileTest, DamagedFilesGiveNoProfile)
{
    CalibrationProfile profile = Biological();
    profile.microphone = MicrophoneCalibration{"Mic", 120.0};
    const std::string good = ProfileToJson(profile);
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string cases[] = {
        "",
        "{",
        "[1, 2]",
        good.substr(0, good.size() / 2),
        replaced("\"format\": 1", "\"format\": 2"),
        replaced("\"biological\"", "\"guess\""),
        replaced("\"volume_percent\": 40", "\"volume_percent\": \"40\""),
        replaced("\"1000\": 55.5", "\"1 kHz\": 55.5"),
        replaced("\"4000\": 60.0", "\"4000\": null"),
        replaced("\"name\"", "\"title\""),
        replaced("\"thresholds_dbfs\"", "\"levels\""),
        replaced("\"offset_db\": 120.0", "\"offset_db\": \"120\""),
        replaced("\"source\": \"Mic\"", "\"source\": 3"),
        // Values out of their range: each makes the whole profile unreadable.
        replaced("\"volume_percent\": 40", "\"volume_percent\": 4294967336"),
        replaced("\"volume_percent\": 40", "\"volume_percent\": -2147483648"),
        replaced("\"volume_percent\": 40", "\"volume_percent\": 1001"),
        replaced("\"volume_percent\": 40", "\"volume_percent\": 40.5"),
        replaced("\"1000\": 55.5", "\"1000\": 3.7e17"),
        replaced("\"1000\": 55.5", "\"1000\": 160.1"),
        replaced("\"1000\": 55.5", "\"1000\": -0.1"),
        replaced("\"1000\": 55.5", "\"7\": 55.5"),
        replaced("\"1000\": 55.5", "\"01000\": 55.5"),
        replaced("\"1000\": -54.0", "\"1000\": 1.0"),
        replaced("\"1000\": -54.0", "\"1000\": -120.5"),
        replaced("2026-12-20T10:15:00+09:00", "2026-02-31T10:15:00+09:00"),
        replaced("2026-12-20T10:15:00+09:00", "yesterday"),
        replaced("\"Built-in Audio Analog Stereo\"", "\"A\", \"sound_output_bytes\": \"4x\""),
        replaced("\"Built-in Audio Analog Stereo\"", "\"A\", \"sound_output_bytes\": \"41\""),
        // Nested deeper than any profile: refused before it is ever copied.
        good.substr(0, good.size() - 2) + ", \"x\": " + std::string(40, '[') + std::string(40, ']') + "}",
        replaced("\"offset_db\": 120.0", "\"offset_db\": 200.5"),
        replaced("\"offset_db\": 120.0", "\"offset_db\": -0.5"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const ProfileReadResult read = ProfileFromJson(text);
        EXPECT_FALSE(read.profile);
        EXPECT_FALSE(read.error.empty());
    }
}

TEST(ProfileFileTest, ValuesAtTheEndsOfTheirRangesAreRead)
{
    CalibrationProfile profile = Biological();
    profile.nVolumePercent = VOLUME_PERCENT_MAX;
    profile.offsets = {{125, OFFSET_DB_MIN}, {6000, 80.0}, {16000, OFFSET_DB_MAX}};
    profile.listeners = {{{1000, LISTENER_DBFS_MIN}, {6000, LISTENER_DBFS_MAX}}};
    const ProfileReadResult read = ProfileFromJson(ProfileToJson(profile));
    ASSERT_TRUE(read.profile) << read.error;
    EXPECT_EQ(read.profile->nVolumePercent, VOLUME_PERCENT_MAX);
    EXPECT_EQ(read.profile->offsets, profile.offsets) << "6000 Hz is a test frequency of the guided test";
    EXPECT_EQ(read.profile->listeners, profile.listeners);
}

TEST(ProfileFileTest, AnOutputNameThatIsNotUtf8KeepsItsBytes)
{
    CalibrationProfile profile = Biological();
    profile.soundOutput = "Caf\xe9 Audio";
    const std::string text = ProfileToJson(profile);
    EXPECT_NE(text.find("\"Caf\xEF\xBF\xBD Audio\""), std::string::npos) << "readable, with the byte replaced";
    const ProfileReadResult read = ProfileFromJson(text);
    ASSERT_TRUE(read.profile) << read.error;
    EXPECT_EQ(read.profile->soundOutput, profile.soundOutput);
    EXPECT_EQ(ProfileToJson(*read.profile), text);

    profile.soundOutput = "Built-in";
    EXPECT_EQ(ProfileToJson(profile).find("sound_output_bytes"), std::string::npos) << "only where needed";
}

TEST_F(ProfileFolderTest, ListsDamagedFilesAsUnreadableAndNeverUsesThem)
{
    const CProfileStore store(m_root / "profiles");
    const std::filesystem::path path = store.NewPathFor("ヘッドホン A");
    ASSERT_TRUE(store.Save(Biological(), path));
    Write("profiles/broken.json", "{\"format\": 1, \"name\": ");
    Write("profiles/notes.txt", "not a profile");
    // Arrays this deep in an unknown key overflowed the stack at every start,
    // within the size a profile may have.
    std::string deep = ProfileToJson(Biological());
    deep.replace(deep.rfind('}'), 1, ", \"x\": " + std::string(120000, '[') + std::string(120000, ']') + "}");
    Write("profiles/deep.json", deep);
    Write("profiles/large.json", ProfileToJson(Biological()) + std::string(MAX_JSON_FILE_BYTES, ' '));

    const std::vector<ProfileEntry> entries = store.List();
    ASSERT_EQ(entries.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(entries[i].path);
        EXPECT_FALSE(entries[i].read.profile);
        EXPECT_FALSE(entries[i].read.error.empty());
    }
    EXPECT_EQ(entries[0].path.filename(), "broken.json");
    EXPECT_EQ(entries[1].read.error, "入れ子が深すぎます");
    EXPECT_EQ(entries[2].read.error, "256 KiB を超えるファイルです");
    EXPECT_EQ(entries[3].path, path);
    ASSERT_EQ(store.Profiles().size(), 1u);
    EXPECT_EQ(store.Profiles()[0].name, "ヘッドホン A");
}

TEST_F(ProfileFolderTest, NewFilesNeverReplaceOthersAndKeepNamesInTheFolder)
{
    const CProfileStore store(m_root);
    const std::filesystem::path first = store.NewPathFor("a/b");
    EXPECT_EQ(first.parent_path(), m_root);
    ASSERT_TRUE(store.Save(Biological(), first));
    const std::filesystem::path second = store.NewPathFor("a/b");
    EXPECT_NE(second, first);
    EXPECT_EQ(second.parent_path(), m_root);
    EXPECT_EQ(store.NewPathFor("..").parent_path(), m_root);
}

TEST(ProfileFileTest, FolderLiesBesideTheResults)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data/me", 1);
    EXPECT_EQ(CProfileStore::DefaultFolder(), "/data/me/vlm/profiles");
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
