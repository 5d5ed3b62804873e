// The kit's row of parts that stand side by side while the width allows and one under another when it does not:
// the switch both ways with the width, its dividers, a stretching part and the alignments beside and under, a
// part that changes size or is hidden, parts that share the row equally, and the room between parts under others.

#include "app/kit/BesideOrUnder.h"
#include "support/Eventually.h"

#include <QBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace quorvanta;

namespace {

// A part that asks for a given size and may grow or shrink sideways.
class SizedPart final : public QWidget
{
public:
    explicit SizedPart(QSize hint) : m_hint(hint) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return {m_hint.width() / 2, m_hint.height()}; }
    void setHint(QSize hint)
    {
        m_hint = hint;
        updateGeometry();
    }

private:
    QSize m_hint;
};

bool rowSettles(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, quorvanta::test::kHungAfterMs);
}

} // namespace

// A row of parts switches between side by side and one under another with the width it gets, both ways, and its
// divider shows only side by side.
TEST(BesideOrUnder, FollowsItsWidthBothWaysAndHidesItsDividerUnder)
{
    QWidget window;
    auto *row = new BesideOrUnder(10, &window);
    auto *first = new QWidget;
    first->setFixedSize(200, 20);
    auto *divider = new QWidget;
    divider->setFixedSize(1, 20);
    auto *second = new QWidget;
    second->setFixedSize(300, 20);
    row->addPart(first);
    row->addDivider(divider);
    row->addPart(second);
    row->addStretch();
    window.show();
    EXPECT_EQ(row->minimumSizeHint().width(), 300) << "as narrow as its widest part";
    // 200 + 10 + 1 + 10 + 300 = 521 side by side.
    for (const int width : {600, 521, 520, 301, 521, 600, 300}) {
        SCOPED_TRACE(width);
        const bool beside = width >= 521;
        row->resize(width, 200);
        ASSERT_TRUE(rowSettles([&] { return row->sideBySide() == beside; }));
        EXPECT_TRUE(rowSettles(
            [&] { return beside ? second->y() == first->y() && second->x() > first->x() + 200 : second->y() > first->y() + 19; }))
            << "first at " << first->x() << "," << first->y() << "; second at " << second->x() << "," << second->y();
        EXPECT_EQ(divider->isVisible(), beside);
        if (!beside) {
            EXPECT_EQ(second->x(), 0) << "under the others at the leading edge";
        }
    }
}

// A leading layout that takes the row's spare room and a trailing part at the row's end, level with the top;
// under the leading layout the trailing part takes the alignment it was given for under (none: the whole width).
TEST(BesideOrUnder, StretchingLeadAndTrailAlignedBesideAndUnder)
{
    QWidget window;
    auto *row = new BesideOrUnder(12, &window);
    auto *lead = new SizedPart({200, 40});
    auto *leadColumn = new QVBoxLayout;
    leadColumn->setContentsMargins(0, 0, 0, 0);
    leadColumn->addWidget(lead);
    row->addPart(leadColumn, 1);
    auto *trail = new SizedPart({100, 10});
    row->addPart(trail, Qt::AlignTop, {});
    window.show();
    EXPECT_EQ(row->minimumSizeHint().width(), 100) << "the wider of the parts' least widths";

    row->resize(400, 100);
    ASSERT_TRUE(rowSettles([&] { return row->sideBySide() && trail->geometry() == QRect(300, 0, 100, 10); }))
        << "trail at " << trail->x() << "," << trail->y() << " " << trail->width() << " wide";
    EXPECT_EQ(lead->x(), 0);
    EXPECT_EQ(lead->width(), 288) << "the lead takes the room the trail leaves";

    // 200 + 12 + 100 = 312 side by side.
    row->resize(311, 100);
    ASSERT_TRUE(rowSettles([&] { return !row->sideBySide() && trail->y() >= lead->y() + 40; }));
    EXPECT_TRUE(rowSettles([&] { return trail->x() == 0 && trail->width() == 311; }))
        << "trail at " << trail->x() << " " << trail->width() << " wide: under, it fills the width";
    EXPECT_EQ(lead->width(), 311);

    row->resize(312, 100);
    ASSERT_TRUE(rowSettles([&] { return row->sideBySide() && trail->geometry() == QRect(212, 0, 100, 10); }));
}

// A part that asks for more room, or a part hidden or shown again, re-arranges the row at the width it has; a
// hidden part counts for neither way.
TEST(BesideOrUnder, FollowsItsPartsAtOneWidth)
{
    QWidget window;
    auto *row = new BesideOrUnder(10, &window);
    auto *first = new SizedPart({200, 20});
    auto *second = new SizedPart({100, 20});
    row->addPart(first);
    row->addPart(second);
    window.show();
    row->resize(400, 100);
    ASSERT_TRUE(rowSettles([&] { return row->sideBySide(); }));

    second->setHint({300, 20}); // 200 + 10 + 300 > 400
    EXPECT_TRUE(rowSettles([&] { return !row->sideBySide() && second->y() > first->y(); }));
    EXPECT_EQ(row->minimumSizeHint().width(), 150);

    second->hide();
    EXPECT_TRUE(rowSettles([&] { return row->sideBySide(); })) << "the hidden part leaves room for the first alone";
    EXPECT_EQ(row->minimumSizeHint().width(), 100) << "a hidden part asks for no width";

    second->setHint({100, 20});
    second->show();
    EXPECT_TRUE(rowSettles([&] { return row->sideBySide() && second->isVisible() && second->y() == first->y(); }));
}

// Parts that share the row equally stand side by side only while each share holds the widest of them, then each
// take the whole width under the others.
TEST(BesideOrUnder, SharesAreEqualAndStandSideBySideWhileEachHoldsTheWidest)
{
    QWidget window;
    auto *row = new BesideOrUnder(10, &window);
    const QList<SizedPart *> parts{new SizedPart({100, 20}), new SizedPart({200, 20}), new SizedPart({150, 20})};
    for (SizedPart *part : parts)
        row->addShare(part);
    window.show();
    // 3 × 200 + 2 × 10 = 620 side by side, though the parts ask for 450 + 20 together.
    for (const int width : {800, 620, 619, 470, 620}) {
        SCOPED_TRACE(width);
        const bool beside = width >= 620;
        row->resize(width, 200);
        ASSERT_TRUE(rowSettles([&] { return row->sideBySide() == beside; }));
        if (beside) {
            const int share = (width - 20) / 3;
            EXPECT_TRUE(rowSettles([&] {
                return std::all_of(parts.begin(), parts.end(), [&](SizedPart *p) { return std::abs(p->width() - share) <= 1; })
                       && parts[1]->y() == parts[0]->y() && parts[2]->x() > parts[1]->x();
            })) << "widths " << parts[0]->width() << ", " << parts[1]->width() << ", " << parts[2]->width();
        } else {
            EXPECT_TRUE(rowSettles([&] {
                return std::all_of(parts.begin(), parts.end(), [&](SizedPart *p) { return p->x() == 0 && p->width() == width; })
                       && parts[2]->y() > parts[1]->y() && parts[1]->y() > parts[0]->y();
            })) << "under, each takes the whole width";
        }
    }
}

// The room between the parts may differ under the others from side by side; the switch counts the room beside.
TEST(BesideOrUnder, SpacingUnderTheOthersIsItsOwn)
{
    QWidget window;
    auto *row = new BesideOrUnder(16, &window);
    row->setSpacingUnder(8);
    auto *first = new SizedPart({200, 20});
    auto *second = new SizedPart({300, 20});
    row->addPart(first);
    row->addPart(second);
    row->addStretch(); // the room the parts leave, either way
    window.show();
    // 200 + 16 + 300 = 516 side by side.
    for (const int width : {516, 515, 600}) {
        SCOPED_TRACE(width);
        const bool beside = width >= 516;
        row->resize(width, 200);
        ASSERT_TRUE(rowSettles([&] { return row->sideBySide() == beside; }));
        EXPECT_TRUE(rowSettles([&] {
            return beside ? second->y() == first->y() && second->x() == first->geometry().right() + 1 + 16
                          : second->x() == 0 && second->y() == first->geometry().bottom() + 1 + 8;
        })) << "first " << first->x() << "," << first->y() << "; second " << second->x() << "," << second->y();
    }
}
