#include <gtest/gtest.h>

#include <climits>

#include "ProfileChoice.h"

namespace {

CalibrationProfile Profile(const char* name, const char* output, int nVolume, const char* createdAt)
{
    CalibrationProfile profile;
    profile.name = name;
    profile.soundOutput = output;
    profile.nVolumePercent = nVolume;
    profile.createdAt = createdAt;
    return profile;
}

const std::vector<CalibrationProfile> kProfiles = {
    Profile("old", "Headphones", 40, "2026-12-01T10:00:00+09:00"),
    // Newer than "old" although its clock text is earlier: offsets count.
    Profile("new", "Headphones", 41, "2026-12-01T02:30:00+01:00"),
    Profile("loud", "Headphones", 70, "2026-12-10T10:00:00+09:00"),
    Profile("speaker", "Speakers", 55, "2026-12-11T10:00:00+09:00"),
};

} // namespace

TEST(ProfileChoiceTest, OutputAndVolumeDecide)
{
    const struct {
        const char* output;
        int nVolume;
        const char* picked;
        const char* expected; // nullptr: no profile
        std::optional<int> calibratedVolume;
    } cases[] = {
        {"Headphones", 40, "", "new", std::nullopt},
        {"Headphones", 39, "", "old", std::nullopt},
        {"Headphones", 42, "", "new", std::nullopt},
        {"Headphones", 40, "old", "old", std::nullopt},
        {"Headphones", 40, "loud", "new", std::nullopt},
        {"Headphones", 71, "", "loud", std::nullopt},
        {"Headphones", 55, "", nullptr, 70},
        {"Headphones", 38, "", nullptr, 70},
        {"Speakers", 55, "", "speaker", std::nullopt},
        {"Speakers", 57, "", nullptr, 55},
        {"USB Audio", 40, "", nullptr, std::nullopt},
        {"Headphones", -1, "", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + std::to_string(c.nVolume) + " " + c.picked);
        const ProfileChoice choice = ChooseProfile(kProfiles, c.output, c.nVolume, {c.picked, ""});
        if (c.expected) {
            ASSERT_TRUE(choice.profile);
            EXPECT_EQ(choice.profile->name, c.expected);
        } else {
            EXPECT_FALSE(choice.profile);
        }
        EXPECT_EQ(choice.nCalibratedVolume, c.calibratedVolume);
    }
}

TEST(ProfileChoiceTest, VolumesFarApartNeverOverflowTheirDifference)
{
    // Under UBSan an int difference of these would stop the test.
    const CalibrationProfile lowest = Profile("lowest", "Headphones", INT_MIN, "2026-12-01T10:00:00+09:00");
    EXPECT_FALSE(MatchesOutput(lowest, "Headphones", INT_MAX));
    EXPECT_FALSE(MatchesOutput(Profile("highest", "Headphones", INT_MAX, ""), "Headphones", 0));
}

TEST(ProfileChoiceTest, ThePickIsOneOfTheMatchingProfilesNewestFirst)
{
    std::vector<CalibrationProfile> profiles = kProfiles;
    // A second profile of the same name, older: its creation time tells the two apart.
    profiles.push_back(Profile("new", "Headphones", 40, "2026-11-01T10:00:00+09:00"));
    const auto names = [](const ProfileChoice& choice) {
        std::vector<std::string> listed;
        for (const CalibrationProfile& profile : choice.matching)
            listed.push_back(profile.name + " " + profile.createdAt.substr(0, 10));
        return listed;
    };
    const std::vector<std::string> expected = {"new 2026-12-01", "old 2026-12-01", "new 2026-11-01"};

    const ProfileChoice byName = ChooseProfile(profiles, "Headphones", 40, {"new", ""});
    EXPECT_EQ(names(byName), expected) << "the others' volumes or outputs differ";
    EXPECT_EQ(byName.profile.value().createdAt, "2026-12-01T02:30:00+01:00") << "the newest of that name";

    const ProfileChoice older = ChooseProfile(profiles, "Headphones", 40, {"new", "2026-11-01T10:00:00+09:00"});
    EXPECT_EQ(names(older), expected);
    EXPECT_EQ(older.profile.value().createdAt, "2026-11-01T10:00:00+09:00");

    const ProfileChoice gone = ChooseProfile(profiles, "Headphones", 40, {"old", "2026-01-01T00:00:00+09:00"});
    EXPECT_EQ(gone.profile.value().name, "new") << "a pick whose profile is gone";
    EXPECT_TRUE(ChooseProfile(profiles, "Headphones", 55).matching.empty());
    EXPECT_EQ(ChooseProfile(profiles, "Headphones", 70).matching.size(), 1u);
}

TEST(ProfileChoiceTest, VolumeMismatchIsSaidInTheUsersWords)
{
    EXPECT_EQ(VolumeMismatchText(40, 55), "音量が校正時と異なります: 40% → 55%");
}
