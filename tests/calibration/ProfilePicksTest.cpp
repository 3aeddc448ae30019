#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CProfilePicks.h"

namespace {

class ProfilePicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-picks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path m_root;
};

} // namespace

TEST_F(ProfilePicksTest, EachOutputKeepsItsOwnPickAcrossInstances)
{
    const std::filesystem::path file = m_root / "vlm" / "profile_picks.json";
    const ProfileKey headphones{"ヘッドホン A", "2026-12-01T10:00:00+09:00"};
    const ProfileKey speakers{"スピーカー", "2026-12-02T10:00:00+09:00"};
    EXPECT_EQ(CProfilePicks(file).PickFor("Headphones"), ProfileKey{}) << "no file yet";
    ASSERT_TRUE(CProfilePicks(file).SetPick("Headphones", headphones)) << "the folder is made";
    ASSERT_TRUE(CProfilePicks(file).SetPick("Null, \"Output\"", speakers));

    const CProfilePicks picks(file);
    EXPECT_EQ(picks.PickFor("Headphones"), headphones);
    EXPECT_EQ(picks.PickFor("Null, \"Output\""), speakers);
    EXPECT_EQ(picks.PickFor("USB Audio"), ProfileKey{});

    ASSERT_TRUE(picks.SetPick("Headphones", speakers));
    EXPECT_EQ(picks.PickFor("Headphones"), speakers) << "a new pick replaces the output's last";
    EXPECT_EQ(picks.PickFor("Null, \"Output\""), speakers);
}

TEST_F(ProfilePicksTest, ADamagedFileHoldsNoPickAndIsReplacedWhole)
{
    const std::filesystem::path file = m_root / "profile_picks.json";
    const ProfileKey pick{"A", "2026-12-01T10:00:00+09:00"};
    const std::string deep = "{\"picks\": {\"Headphones\": {\"name\": \"B\"}}, \"x\": " + std::string(120000, '[') +
                             std::string(120000, ']') + "}";
    const std::string large = "{\"picks\": {\"Headphones\": {\"name\": \"B\"}}}" + std::string(300 * 1024, ' ');
    for (const std::string& text : {std::string("{\"picks\": {\"Headphones\": {\"name\": "), std::string("[1, 2]"),
                                    std::string("{\"picks\": 3}"), std::string("{\"picks\": {\"Headphones\": \"A\"}}"),
                                    std::string("{\"picks\": {\"Headphones\": {\"name\": 7}}}"), deep, large}) {
        SCOPED_TRACE(text.substr(0, 80));
        std::ofstream(file) << text;
        EXPECT_EQ(CProfilePicks(file).PickFor("Headphones").name, "");
        ASSERT_TRUE(CProfilePicks(file).SetPick("Headphones", pick));
        EXPECT_EQ(CProfilePicks(file).PickFor("Headphones"), pick);
    }
}

TEST_F(ProfilePicksTest, AnOutputNameThatIsNotUtf8FindsItsPickAgain)
{
    const std::filesystem::path file = m_root / "profile_picks.json";
    const ProfileKey latin1{"A", "2026-12-01T10:00:00+09:00"};
    const ProfileKey replaced{"B", ""};
    ASSERT_TRUE(CProfilePicks(file).SetPick("Caf\xe9 Audio", latin1));
    ASSERT_TRUE(CProfilePicks(file).SetPick("Caf\xEF\xBF\xBD Audio", replaced));
    EXPECT_EQ(CProfilePicks(file).PickFor("Caf\xe9 Audio"), latin1) << "never lost to the replaced form";
    EXPECT_EQ(CProfilePicks(file).PickFor("Caf\xEF\xBF\xBD Audio"), replaced);
    EXPECT_EQ(CProfilePicks(file).PickFor("Caf\xe8 Audio"), ProfileKey{});
}

TEST_F(ProfilePicksTest, APickThatCannotBeKeptSaysSo)
{
    EXPECT_FALSE(CProfilePicks({}).SetPick("Headphones", {"A", ""}));
    EXPECT_EQ(CProfilePicks({}).PickFor("Headphones"), ProfileKey{});
    // A plain file where the folder should be.
    std::ofstream(m_root / "vlm") << "x";
    EXPECT_FALSE(CProfilePicks(m_root / "vlm" / "profile_picks.json").SetPick("Headphones", {"A", ""}));
}
