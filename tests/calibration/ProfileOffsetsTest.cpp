#include <gtest/gtest.h>

#include "ProfileOffsets.h"
#include "Retspl.h"

namespace {

ResultRecord Result(int nEar, int nFrequency, double dLevel, EFlag flag = EFlag::Ok)
{
    return {nEar, nFrequency, dLevel, EMethod::Manual, flag, 0};
}

CResultSession Session(std::initializer_list<ResultRecord> records)
{
    CResultSession session({0, 44100, 500, "Headphones"});
    for (const ResultRecord& record : records)
        session.Record(record);
    return session;
}

} // namespace

TEST(ProfileOffsetsTest, ReferenceTableCoversEveryResultFrequencyInOrder)
{
    ASSERT_EQ(RETSPL_TABLE.size(), static_cast<std::size_t>(RESULT_FREQUENCY_COUNT));
    for (std::size_t i = 0; i < RETSPL_TABLE.size(); ++i)
        EXPECT_EQ(RETSPL_TABLE[i].nFrequency, RESULT_FREQUENCIES[i]);
    EXPECT_EQ(RetsplAt(1000), 5.5);
    EXPECT_EQ(RetsplAt(6000), 17.0);
    EXPECT_EQ(RetsplAt(750), std::nullopt);
}

TEST(ProfileOffsetsTest, SplOffsetsAgainstHandComputedValues)
{
    // (SPL + 20) − RETSPL; 750 Hz has no reference value and is left out.
    const FrequencyTable measured = {{1000, 73.0}, {4000, 80.0}, {16000, 60.0}, {750, 70.0}};
    const FrequencyTable expected = {{1000, 87.5}, {4000, 90.5}, {16000, 24.0}};
    EXPECT_EQ(SplOffsets(measured), expected);

    const FrequencyTable estimated = SplOffsetsFrom1000(73.0);
    ASSERT_EQ(estimated.size(), RETSPL_TABLE.size());
    EXPECT_DOUBLE_EQ(estimated.at(125), 62.5);
    EXPECT_DOUBLE_EQ(estimated.at(1000), 87.5);
    EXPECT_DOUBLE_EQ(estimated.at(12000), 66.9);
    EXPECT_DOUBLE_EQ(estimated.at(16000), 37.0);
}

// 6000 Hz lies 0.585 of the octave from 4000 to 8000 Hz.
TEST(ProfileOffsetsTest, AProfileWithout6000HzEstimatesItBetween4000And8000)
{
    EXPECT_NEAR(*EstimatedOffset6000({{4000, 90.0}, {8000, 80.0}}), 84.15, 0.01);
    EXPECT_EQ(EstimatedOffset6000({{4000, 90.0}}), std::nullopt);

    CalibrationProfile profile;
    profile.offsets = {{1000, 60.0}, {4000, 90.0}, {8000, 80.0}};
    const SessionProfile session = profile.ForSession();
    EXPECT_EQ(session.OffsetAt(6000), 84.2);
    EXPECT_EQ(session.estimatedHz, std::set<int>{6000});

    profile.offsets[6000] = 70.0; // measured: kept, not estimated
    EXPECT_EQ(profile.ForSession().OffsetAt(6000), 70.0);
    EXPECT_TRUE(profile.ForSession().estimatedHz.empty());
}

TEST(ProfileOffsetsTest, BiologicalOffsetsMakeTheListenersMeanZero)
{
    // Listener A: both ears at 1000 Hz (−50, −54), one ear in range at 4000 Hz.
    const FrequencyTable listenerA = ListenerThresholds(Session({
        Result(EAR_LEFT, 1000, -50.0),
        Result(EAR_RIGHT, 1000, -54.0),
        Result(EAR_LEFT, 4000, 0.0, EFlag::AboveRange),
        Result(EAR_RIGHT, 4000, -40.0),
        Result(EAR_RIGHT, 8000, -60.0, EFlag::BelowRange),
    }));
    const FrequencyTable expectedA = {{1000, -52.0}, {4000, -40.0}};
    EXPECT_EQ(listenerA, expectedA);

    const FrequencyTable listenerB = {{1000, -56.0}, {8000, -30.0}};
    const FrequencyTable expected = {{1000, 54.0}, {4000, 40.0}, {8000, 30.0}};
    EXPECT_EQ(BiologicalOffsets({listenerA, listenerB}), expected);
}
