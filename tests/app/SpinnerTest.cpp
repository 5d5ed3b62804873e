// The kit's spinner: its sizes, its turning only while shown and motion is allowed (and still drawn when it
// stands still), and its busy role for assistive technology.

#include "FakeAppearanceSource.h"

#include "app/kit/Spinner.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvanta::testing {

TEST(Spinner, SizesFollowTheInterfaceScale)
{
    UiScale::setForTesting(1.0);
    EXPECT_EQ(Spinner(Spinner::Size::small).sizeHint(), QSize(16, 16));
    EXPECT_EQ(Spinner(Spinner::Size::regular).sizeHint(), QSize(24, 24));
    EXPECT_EQ(Spinner(Spinner::Size::large).sizeHint(), QSize(32, 32));
    UiScale::setForTesting(2.0);
    EXPECT_EQ(Spinner(Spinner::Size::small).sizeHint(), QSize(32, 32));
    UiScale::resetForTesting();
}

TEST(Spinner, TurnsOnlyWhileShownAndMotionIsAllowedAndStaysVisibleWhenStill)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    desktop.setDark(false);
    QWidget host;
    host.resize(80, 80);
    auto *spinner = new Spinner(Spinner::Size::large, &host);
    spinner->move(10, 10);
    EXPECT_FALSE(spinner->isTurning()); // not shown yet
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(spinner->isTurning());
    const double first = spinner->angle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return spinner->angle() != first; }, 2000));

    desktop.reduceMotion(true);
    EXPECT_FALSE(spinner->isTurning());
    const double still = spinner->angle();
    QTest::qWait(80); // a window in which a spinner at rest may not turn
    EXPECT_EQ(spinner->angle(), still);
    // Standing still it is still drawn: the arc in the accent colour is on screen.
    const QImage shot = spinner->grab().toImage();
    const QColor accent = Theme::color(ThemeColor::accent, Appearance::Mode::light);
    bool arcSeen = false;
    for (int y = 0; y < shot.height() && !arcSeen; ++y)
        for (int x = 0; x < shot.width() && !arcSeen; ++x)
            arcSeen = qAlpha(shot.pixel(x, y)) > 240 && std::abs(qRed(shot.pixel(x, y)) - accent.red()) < 4
                      && std::abs(qBlue(shot.pixel(x, y)) - accent.blue()) < 4;
    EXPECT_TRUE(arcSeen);

    desktop.reduceMotion(false);
    EXPECT_TRUE(spinner->isTurning());
    spinner->hide();
    EXPECT_FALSE(spinner->isTurning());
}

TEST(Spinner, IsABusyIndicatorWithAName)
{
    Spinner spinner(Spinner::Size::small);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&spinner);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
    EXPECT_TRUE(iface->state().busy);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Loading"));
    spinner.setAccessibleName(QStringLiteral("Waiting for the browser"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Waiting for the browser"));
}

} // namespace quorvanta::testing
