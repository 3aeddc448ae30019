#include <gtest/gtest.h>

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
        const ProfileChoice choice = ChooseProfile(kProfiles, c.output, c.nVolume, c.picked);
        if (c.expected) {
            ASSERT_TRUE(choice.profile);
            EXPECT_EQ(choice.profile->name, c.expected);
        } else {
            EXPECT_FALSE(choice.profile);
        }
        EXPECT_EQ(choice.nCalibratedVolume, c.calibratedVolume);
    }
}

TEST(ProfileChoiceTest, VolumeMismatchIsSaidInTheUsersWords)
{
    EXPECT_EQ(VolumeMismatchText(40, 55), "音量が校正時と異なります: 40% → 55%");
}
