#include "CBuffPos.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr WAVEFORMATEX kFormat{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
constexpr int kFrames = 8192;

CBuffPos At(int nBuffer, int nOffset)
{
    CBuffPos pos(32768, 4, &kFormat);
    pos.SetPosition(static_cast<std::uint32_t>(nBuffer * kFrames + nOffset));
    return pos;
}

struct DistanceRow {
    int fromBuffer, fromOffset, toBuffer, toOffset, expected;
};

TEST(CBuffPosTest, DistanceCountsForwardAroundTheRing)
{
    const DistanceRow rows[] = {
        {3, 8000, 0, 100, 292},                          // across the wrap
        {1, 100, 3, 50, (kFrames - 100) + kFrames + 50}, // over a whole buffer
        {2, 500, 2, 500, 0},                             // a whole ring ahead
        {0, 0, 0, 441, 441},
        {0, 5000, 0, 3969, 3969 - 5000},                 // behind, same buffer
        {0, 10, 3, 5, 3 * kFrames - 5},                  // just behind: almost a ring
        {3, 8191, 0, 0, 1},
    };
    for (const DistanceRow& row : rows) {
        const CBuffPos from = At(row.fromBuffer, row.fromOffset);
        const CBuffPos to = At(row.toBuffer, row.toOffset);
        EXPECT_EQ(from.Distance(&to), row.expected)
            << row.fromBuffer << ":" << row.fromOffset << " -> " << row.toBuffer << ":" << row.toOffset;
    }
}

TEST(CBuffPosTest, DistanceIsZeroWithoutARingToCountOn)
{
    CBuffPos single(32768, 1, &kFormat);
    CBuffPos other(32768, 1, &kFormat);
    other.m_nBuffer = 1; // outside a one-buffer ring
    EXPECT_EQ(single.Distance(&other), 0);
}

TEST(CBuffPosTest, SetPositionSplitsIntoBufferAndOffset)
{
    struct Row {
        std::uint32_t position;
        int buffer, offset;
    };
    const Row rows[] = {
        {0, 0, 0}, {8191, 0, 8191}, {8192, 1, 0}, {32767, 3, 8191}, {32768, 0, 0}, {3969 + 441, 0, 4410},
    };
    for (const Row& row : rows) {
        CBuffPos pos(32768, 4, &kFormat);
        pos.SetPosition(row.position);
        EXPECT_EQ(pos.m_nPosition, row.position);
        EXPECT_EQ(pos.m_nBuffer, row.buffer) << row.position;
        EXPECT_EQ(pos.m_nOffset, row.offset) << row.position;
    }
}

// 2^32 is a multiple of the ring, so the wrapped count lands where counting on
// would have: the distance across the wrap is the true frame count.
TEST(CBuffPosTest, PositionWrapsAt32BitsContinuously)
{
    CBuffPos before(32768, 4, &kFormat);
    CBuffPos after(32768, 4, &kFormat);
    before.SetPosition(0xFFFFFFFFu - 99);
    EXPECT_EQ(before.m_nBuffer, 3);
    EXPECT_EQ(before.m_nOffset, kFrames - 100);
    after.SetPosition(0xFFFFFFFFu - 99 + std::uint32_t{3969});
    EXPECT_EQ(after.m_nPosition, 3969u - 100u);
    EXPECT_EQ(after.m_nBuffer, 0);
    EXPECT_EQ(after.m_nOffset, 3969 - 100);
    EXPECT_EQ(before.Distance(&after), 3969);
}

} // namespace
