#include <app/kit/Sparkline.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvanta;

TEST(Sparkline, ScalesTheSeriesIntoItsFrame)
{
    const QSizeF frame(56, 14);
    // Oldest at the left, newest at the right; the highest value at the top, the lowest at the bottom.
    const auto rising = Sparkline::scaled({100, 105, 110}, std::nullopt, frame);
    ASSERT_EQ(rising.size(), 3);
    EXPECT_EQ(rising[0], QPointF(0, 14));
    EXPECT_EQ(rising[1], QPointF(28, 7));
    EXPECT_EQ(rising[2], QPointF(56, 0));

    // A reference level outside the series widens the range so that it fits too.
    const auto withBase = Sparkline::scaled({100, 110}, 90.0, frame);
    EXPECT_DOUBLE_EQ(withBase[0].y(), 7.0);
    EXPECT_DOUBLE_EQ(withBase[1].y(), 0.0);

    // A flat series sits in the middle; gaps are skipped; nothing to draw gives no points.
    const auto flat = Sparkline::scaled({5, 5, 5}, std::nullopt, frame);
    EXPECT_DOUBLE_EQ(flat[1].y(), 7.0);
    EXPECT_EQ(Sparkline::scaled({1, std::nan(""), 3}, std::nullopt, frame).size(), 2);
    EXPECT_TRUE(Sparkline::scaled({}, 100.0, frame).isEmpty());
    EXPECT_TRUE(Sparkline::scaled({INFINITY}, std::nullopt, frame).isEmpty());
}
