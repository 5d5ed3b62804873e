/*
 * Checks that a single advance of 1500 ms shows up in full on both the wall and the steady
 * reading.
 */
#include <platform/Clock.h>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace std::chrono_literals;

TEST(ManualClock, MovesWallAndSteadyTogether)
{
    ManualClock clock;
    const auto wall = clock.now();
    const auto steady = clock.steadyNow();
    clock.advance(1500ms);
    EXPECT_EQ(wall.msecsTo(clock.now()), 1500);
    EXPECT_EQ(clock.steadyNow() - steady, 1500ms);
}
