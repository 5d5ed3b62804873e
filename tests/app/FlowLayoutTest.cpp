// The wrapping layout's size and placements, from the layout's own examples, and a live layout of widgets.

#include <app/kit/FlowLayout.h>

#include <QWidget>

#include <gtest/gtest.h>

using namespace quorvanta;

// The static size and placement functions are checked against a table of cases with a spacing of
// 8, and the next test expects a layout holding real widgets to follow the same arithmetic.
TEST(FlowLayout, SizesAndPlacements)
{
    struct Case
    {
        const char *name;
        QList<QSize> children;
        // With a width, the expected size reports that width even when a child is wider (150 in
        // 100); without one, it is the single row's own width.
        std::optional<int> width;
        QSize size;
        QList<QPoint> places; // in bounds starting at (0, 0) of the case's width (100 when unbounded)
    };
    const QSize c40(40, 20);
    // Two children take 40 + 8 + 40 = 88 of 100; a third would need 136, so it wraps to y = 20 + 8
    // = 28, giving a height of 48.
    const Case cases[] = {
        {"two share a row, the third wraps", {c40, c40, c40}, 100, {100, 48}, {{0, 0}, {48, 0}, {0, 28}}},
        {"no children", {}, 100, {100, 0}, {}},
        {"no children, unbounded", {}, std::nullopt, {0, 0}, {}},
        {"unbounded: one row", {c40, c40, c40}, std::nullopt, {136, 20}, {}},
        {"too wide: own row, then a new row", {QSize(150, 20), c40}, 100, {100, 48}, {{0, 0}, {0, 28}}},
        {"rows as tall as their tallest", {QSize(40, 10), QSize(40, 30), c40}, 100, {100, 58}, {{0, 0}, {48, 0}, {0, 38}}},
        {"exactly fits", {QSize(46, 10), QSize(46, 10)}, 100, {100, 10}, {{0, 0}, {54, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::sizeFor(c.children, c.width, 8), c.size);
        // No places listed means only the size is checked.
        if (c.places.isEmpty())
            continue;
        const QList<QRect> rects = FlowLayout::placements(c.children, QRect(0, 0, c.width.value_or(100), 500), 8);
        // Stops here on a mismatch, since the loop indexes the expected places by the result's
        // count.
        ASSERT_EQ(rects.size(), c.places.size());
        for (qsizetype i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].topLeft(), c.places[i]) << i;
            EXPECT_EQ(rects[i].size(), c.children[i]) << "children are never shrunk";
        }
    }
    // Placements start at the bounds' corner.
    const QList<QRect> offset = FlowLayout::placements({c40, c40, c40}, QRect(10, 5, 100, 100), 8);
    // The wrapped third child returns to x = 10, at y = 5 + 20 + 8 = 33.
    EXPECT_EQ(offset[2].topLeft(), QPoint(10, 33));
}

TEST(FlowLayout, LaysOutWidgets)
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 8);
    QList<QWidget *> children;
    for (int i = 0; i < 3; ++i) {
        auto *w = new QWidget;
        w->setFixedSize(40, 20);
        flow->addWidget(w);
        children << w;
    }
    EXPECT_EQ(flow->heightForWidth(100), 48);
    EXPECT_EQ(flow->heightForWidth(200), 20);
    // Setting the geometry directly places the children without showing the host.
    flow->setGeometry(QRect(0, 0, 100, 48));
    EXPECT_EQ(children[1]->geometry().topLeft(), QPoint(48, 0));
    EXPECT_EQ(children[2]->geometry().topLeft(), QPoint(0, 28));
    // The hint stays the unwrapped row, 3 * 40 + 2 * 8 = 136, despite the width of 100 just set.
    EXPECT_EQ(flow->sizeHint(), QSize(136, 20));
}
