// The tick grid: exact frames from the origin, and a shift only when the
// sound card's clock has drifted, never for a tick that came late.
#include "CTickGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::int32_t kLead = 3969;

TEST(CTickGridTest, FramesAreExactFromTheOriginWhateverThePeriod)
{
    CTickGrid grid;
    grid.Begin(kLead, 333, kRate, kLead); // 14685.3 frames per tick
    EXPECT_EQ(grid.Frame(0), static_cast<std::uint32_t>(kLead));
    EXPECT_EQ(grid.Frame(1), static_cast<std::uint32_t>(kLead + 14685));
    EXPECT_EQ(grid.Frame(10), static_cast<std::uint32_t>(kLead + 146853));
    EXPECT_EQ(grid.Frame(3000), static_cast<std::uint32_t>(kLead + 44055900));
}

// Each case carries out 48 ticks at 100 ms. By the time tick k is carried out
// the card has played more than it would have on time (a fast card, or a tick
// held up) or less (a slow card); the device's position shows it.
TEST(CTickGridTest, ShiftsOnlyForDriftBeyondTheBand)
{
    struct Case {
        const char* name;
        double driftMsPerTick; // the card against the system clock, positive: fast
        int nLateTickEvery;    // a tick held up by 30 ms every n ticks (0: none)
        bool bShifts;
    } const cases[] = {
        {"same clock", 0.0, 0, false},
        {"same clock, some late ticks", 0.0, 3, false},
        {"card slightly fast", 0.2, 0, false},
        {"card fast", 1.0, 0, true},
        {"card slow", -2.0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTickGrid grid;
        grid.Begin(kLead, 100, kRate, kLead);
        bool bShifted = false;
        for (int k = 1; k <= 48; ++k) {
            const double aheadMs =
                c.driftMsPerTick * k + (c.nLateTickEvery > 0 && k % c.nLateTickEvery == 0 ? 30.0 : 0.0);
            // On time, the tick's frame lies the lead ahead of the play position.
            const auto played = static_cast<std::uint32_t>(static_cast<std::int64_t>(grid.Frame(k)) - kLead +
                                                            static_cast<std::int64_t>(aheadMs * kRate / 1000));
            const std::int32_t before = grid.Shift();
            grid.Observe(k, played);
            bShifted = bShifted || grid.Shift() != before;
        }
        EXPECT_EQ(bShifted, c.bShifts);
    }
}

// A card that stalls for 2 s at the start (an idle sink's first block) and
// then plays on: the grid lies far ahead and steps back, but never so far at
// once that a phase loses more than a quarter of its length.
TEST(CTickGridTest, AStalledStartNeverPutsTwoTicksOnOneFrame)
{
    constexpr int kIntervalMs = 100;
    constexpr std::int64_t kInterval = kIntervalMs * kRate / 1000;
    CTickGrid grid;
    grid.Begin(kLead, kIntervalMs, kRate, kLead);
    const std::int64_t stall = 2 * kRate;
    std::uint32_t previous = grid.Frame(0);
    bool bShifted = false;
    for (int k = 1; k <= 200; ++k) {
        const std::int64_t onTime = static_cast<std::int64_t>(k) * kInterval;
        const auto played = static_cast<std::uint32_t>(std::max<std::int64_t>(0, onTime - stall));
        grid.Observe(k, played);
        const std::uint32_t next = grid.Frame(k + 1);
        EXPECT_GE(static_cast<std::int32_t>(next - previous), 3 * kInterval / 4) << "tick " << k + 1;
        bShifted = bShifted || grid.Shift() != 0;
        previous = next;
    }
    EXPECT_TRUE(bShifted);
}

} // namespace
