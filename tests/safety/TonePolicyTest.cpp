#include <gtest/gtest.h>

#include "CTonePolicy.h"
#include "CalibrationProfile.h"

namespace {

constexpr std::optional<double> kNone = std::nullopt;

// 1000 Hz: 0 dBFS is 50 dB HL. 4000 Hz: 80 dB HL at −35 dBFS, 100 at −15.
// 8000 Hz: the cap lies below the quietest level a profile could need.
// No offset at 250 Hz.
const SessionProfile kLoud = {"A", "spl", "", {{1000, 50.0}, {4000, 115.0}, {8000, 165.0}}};
// Another pair of headphones, 20 dB quieter at 4000 Hz and without 1000 Hz.
const SessionProfile kQuiet = {"B", "spl", "", {{4000, 95.0}, {8000, 100.0}}};

SessionInfo Session(std::optional<SessionProfile> profile, std::time_t startTime = 1000)
{
    SessionInfo info{startTime, 44100, 500, "Headphones"};
    info.profile = std::move(profile);
    return info;
}

TEST(TonePolicyTest, EachToneIsCheckedAgainstTheProfileInForce)
{
    const struct {
        std::optional<SessionProfile> profile;
        bool bConfirmed;
        int nFrequency;
        double dLevelDbfs;
        EToneVerdict verdict;
        std::optional<double> dCap;        // the loudest allowed
        std::optional<double> dRefusedCap; // after a no to the question
        std::optional<double> dSetup;      // the set-up tone
    } cases[] = {
        // Without a profile: relative, uncapped, set-up at −20 dBFS.
        {std::nullopt, false, 1000, 0.0, EToneVerdict::Play, 0.0, 0.0, -20.0},
        {std::nullopt, false, 250, 0.0, EToneVerdict::Play, 0.0, 0.0, -20.0},
        // 0 dBFS is 50 dB HL: the output's top comes first; 40 dB HL is −10 dBFS.
        {kLoud, false, 1000, 0.0, EToneVerdict::Play, 0.0, 0.0, -10.0},
        // The 80 dB HL limit: exactly 80 plays, the next slider step asks.
        {kLoud, false, 4000, -35.0, EToneVerdict::Play, -15.0, -35.0, -75.0},
        {kLoud, false, 4000, -34.4, EToneVerdict::Ask, -15.0, -35.0, -75.0},
        {kLoud, true, 4000, -34.4, EToneVerdict::Play, -15.0, -35.0, -75.0},
        // The 100 dB HL cap holds whatever was confirmed.
        {kLoud, true, 4000, -15.0, EToneVerdict::Play, -15.0, -35.0, -75.0},
        {kLoud, true, 4000, -14.4, EToneVerdict::TooLoud, -15.0, -35.0, -75.0},
        {kLoud, false, 8000, -60.0, EToneVerdict::TooLoud, -65.0, -85.0, -125.0},
        // No offset: no tone at all, however quiet, and no set-up tone.
        {kLoud, true, 250, -60.0, EToneVerdict::NoOffset, kNone, kNone, kNone},
        {kQuiet, false, 1000, -60.0, EToneVerdict::NoOffset, kNone, kNone, kNone},
        // Set-up tone: 40 dB HL, or 0 dBFS where that is as loud as the output goes.
        {kQuiet, false, 8000, 0.0, EToneVerdict::Ask, 0.0, -20.0, -60.0},
        {SessionProfile{"C", "spl", "", {{1000, 30.0}}}, false, 1000, 0.0, EToneVerdict::Play, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const SessionInfo session = Session(c.profile);
        CTonePolicy policy(session);
        if (c.bConfirmed)
            policy.Confirm();
        const std::string name = (c.profile ? c.profile->name : "none") + " " + std::to_string(c.nFrequency) +
                                 " Hz " + std::to_string(c.dLevelDbfs);
        EXPECT_EQ(policy.Check(c.nFrequency, c.dLevelDbfs), c.verdict) << name;
        EXPECT_EQ(policy.CapDbfs(c.nFrequency), c.dCap) << name;
        EXPECT_EQ(policy.CapDbfs(c.nFrequency, true), c.dRefusedCap) << name;
        EXPECT_EQ(policy.SetupLevelDbfs(c.nFrequency), c.dSetup) << name;
    }
}

// The guided test asks before every tone: a profile picked in the middle of it
// counts from the next tone on, caps and missing offsets included.
TEST(TonePolicyTest, AProfileSwitchCountsFromTheNextTone)
{
    SessionInfo session = Session(kQuiet);
    const CTonePolicy policy(session);
    EXPECT_EQ(policy.CapDbfs(4000), 0.0);
    EXPECT_EQ(policy.Check(4000, -20.0), EToneVerdict::Play); // 75 dB HL
    session.profile = kLoud;
    EXPECT_EQ(policy.CapDbfs(4000), -15.0);
    EXPECT_EQ(policy.Check(4000, -20.0), EToneVerdict::Ask); // now 95 dB HL
    EXPECT_EQ(policy.SetupLevelDbfs(1000), -10.0);
    session.profile = kQuiet;
    EXPECT_EQ(policy.Check(1000, -20.0), EToneVerdict::NoOffset);
    session.profile.reset();
    EXPECT_EQ(policy.Check(1000, 0.0), EToneVerdict::Play);
    EXPECT_EQ(policy.SetupLevelDbfs(1000), -20.0);
}

TEST(TonePolicyTest, OneYesHoldsForTheRestOfItsSessionOnly)
{
    SessionInfo session = Session(kLoud, 1000);
    CTonePolicy policy(session);
    EXPECT_FALSE(policy.IsConfirmed());
    policy.Confirm();
    EXPECT_TRUE(policy.IsConfirmed());
    EXPECT_EQ(policy.Check(4000, -20.0), EToneVerdict::Play);
    // The profile changes within the session: the yes still holds.
    session.profile = SessionProfile{"D", "spl", "", {{4000, 110.0}}};
    EXPECT_EQ(policy.Check(4000, -20.0), EToneVerdict::Play);
    // The next session asks again.
    session.startTime = 2000;
    EXPECT_FALSE(policy.IsConfirmed());
    EXPECT_EQ(policy.Check(4000, -20.0), EToneVerdict::Ask);
}

} // namespace

namespace {

// A profile made before 6000 Hz was tested: its offset there is estimated
// between 4000 and 8000 Hz, and the policy caps and asks on that estimate.
TEST(TonePolicyTest, AnEstimatedOffsetCapsLikeAMeasuredOne)
{
    CalibrationProfile profile;
    profile.name = "D";
    profile.offsets = {{4000, 115.0}, {8000, 165.0}};
    const SessionProfile forSession = profile.ForSession();
    ASSERT_EQ(forSession.estimatedHz.count(6000), 1u);
    const double dOffset = *forSession.OffsetAt(6000);
    EXPECT_GT(dOffset, 115.0);
    EXPECT_LT(dOffset, 165.0);
    const SessionInfo session = Session(forSession);
    const CTonePolicy policy(session);
    EXPECT_DOUBLE_EQ(*policy.CapDbfs(6000), 100.0 - dOffset);
    EXPECT_EQ(policy.Check(6000, 80.0 - dOffset), EToneVerdict::Play);
    EXPECT_EQ(policy.Check(6000, 81.0 - dOffset), EToneVerdict::Ask);
    EXPECT_EQ(policy.Check(6000, 101.0 - dOffset), EToneVerdict::TooLoud);
}

} // namespace
