#include <gtest/gtest.h>
#include <poll.h>

#include "CMessageRing.h"

namespace {
bool WakePending(const CMessageRing& ring)
{
    pollfd fd{ring.WakeHandle(), POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
}
} // namespace

TEST(CMessageRingTest, KeepsOrderWrapsAroundAndRefusesWhenFull)
{
    CMessageRing ring(3);
    PostedMessage out{};
    EXPECT_FALSE(WakePending(ring));
    EXPECT_FALSE(ring.Pop(out));
    for (UINT round = 0; round < 3; ++round) {
        EXPECT_TRUE(ring.Push({round, 1, -1}));
        EXPECT_TRUE(ring.Push({round, 2, -2}));
        EXPECT_TRUE(ring.Push({round, 3, -3}));
        EXPECT_FALSE(ring.Push({round, 4, -4}));
        EXPECT_TRUE(WakePending(ring));
        ring.ClearWake();
        EXPECT_FALSE(WakePending(ring));
        for (WPARAM i = 1; i <= 3; ++i) {
            ASSERT_TRUE(ring.Pop(out));
            EXPECT_EQ(out.message, round);
            EXPECT_EQ(out.wParam, i);
            EXPECT_EQ(out.lParam, -static_cast<LPARAM>(i));
        }
        EXPECT_FALSE(ring.Pop(out));
        // Pop one ahead, so the next round starts at another slot.
        ASSERT_TRUE(ring.Push({round, 0, 0}));
        ASSERT_TRUE(ring.Pop(out));
    }
}
