#include <gtest/gtest.h>

#include "OutputRange.h"

namespace {

SessionProfile ProfileWith1000(double dOffset)
{
    SessionProfile profile;
    profile.offsetsDb = {{1000, dOffset}};
    return profile;
}

} // namespace

// dB HL = dBFS + offset: the output covers −100 + offset up to the lower of
// full scale and 100 dB HL.
TEST(OutputRangeTest, The1000HzRangeSaysWhetherToTurnTheVolumeUpOrDown)
{
    struct Row {
        const char* name;
        double dOffset;
        double dLow;
        double dHigh;
        ERangeAdvice advice;
    };
    const Row rows[] = {
        {"0 dBFS at 100 dB HL", 100.0, 0.0, 100.0, ERangeAdvice::Enough},
        {"0 dBFS at 90 dB HL", 90.0, -10.0, 90.0, ERangeAdvice::Enough},
        {"too loud: the bottom above 0 dB HL", 105.0, 5.0, 100.0, ERangeAdvice::VolumeDown},
        {"too quiet: the top below 90 dB HL", 67.5, -32.5, 67.5, ERangeAdvice::VolumeUp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SessionProfile profile = ProfileWith1000(row.dOffset);
        const std::optional<LevelBand> band = OutputBand(profile, 1000);
        ASSERT_TRUE(band);
        EXPECT_DOUBLE_EQ(band->dLow, row.dLow);
        EXPECT_DOUBLE_EQ(band->dHigh, row.dHigh);
        EXPECT_EQ(RangeAdvice(profile), row.advice);
    }
    EXPECT_FALSE(OutputBand(ProfileWith1000(90.0), 4000)) << "no offset, no band";
    EXPECT_EQ(RangeAdvice(SessionProfile{}), ERangeAdvice::Enough);
}
