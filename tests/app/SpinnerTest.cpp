// The kit's spinner: its sizes, its turning only while shown and motion is allowed (and still drawn when it
// stands still), each frame a copy of a picture drawn once per size, scale and appearance that looks as the arc
// drawn afresh, and its busy role for assistive technology.

#include "support/DrawingLog.h"
#include "support/Eventually.h"
#include "support/PoolGate.h"
#include "FakeAppearanceSource.h"

#include "app/kit/Spinner.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <QThreadPool>

#include <chrono>
#include <cmath>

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
    EXPECT_TRUE(spinner->isTurning());
    const double first = spinner->angle();
    EXPECT_TRUE(test::eventually([&] { return spinner->angle() != first; }));

    desktop.reduceMotion(true);
    EXPECT_FALSE(spinner->isTurning());
    ASSERT_TRUE(test::eventually([&] { return spinner->picturesReady(); }));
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

namespace {

// The pictures one frame of `spinner` copies.
QList<qint64> framePictures(Spinner &spinner)
{
    DrawingLog log(spinner.size());
    spinner.render(&log, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(log.shapes, 0) << "a frame draws nothing afresh";
    EXPECT_EQ(log.pictures.size(), 1) << "a frame copies one picture";
    return log.pictures;
}

// The indicator as it was drawn afresh at each frame: the faint ring and the arc at `angle`, on `ground`.
QImage drawnAfresh(int side, double angle, const QColor &ground)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal line = std::max(1.5, side / 10.0);
    const QRectF ring = QRectF(0, 0, side, side).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor track = Theme::color(ThemeColor::accent);
    track.setAlphaF(0.18f);
    p.setPen(QPen(track, line, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    p.setPen(QPen(Theme::color(ThemeColor::accent), line, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, int(std::lround((90.0 - angle) * 16)), -100 * 16);
    return image;
}

} // namespace

// Each frame copies a picture: made once for a size, scale and appearance and then copied by every frame and every
// indicator that shows it, made anew for another appearance or size. The frame looks as the arc drawn afresh did.
TEST(Spinner, EachFrameCopiesAPictureMadeOnceThatLooksAsTheArcDrawnAfresh)
{
    ScopedDesktop desktop(/*reduceMotion=*/true); // the arc rests at twelve o'clock
    desktop.setDark(false);
    UiScale::setForTesting(1.0);
    QWidget host;
    host.resize(120, 60);
    auto *one = new Spinner(Spinner::Size::large, &host);
    auto *other = new Spinner(Spinner::Size::large, &host);
    one->resize(one->sizeHint());
    other->resize(other->sizeHint());
    other->move(40, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(test::eventually([&] { return one->picturesReady(); }));

    const QList<qint64> first = framePictures(*one);
    EXPECT_EQ(framePictures(*one), first) << "the next frame copies the same picture";
    EXPECT_EQ(framePictures(*other), first) << "another indicator of the same size copies it too";

    // The frame on screen looks as the arc drawn afresh, within the rounding of an antialiased edge.
    const QColor ground = host.palette().color(QPalette::Window);
    const QImage shown = one->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage afresh = drawnAfresh(one->width(), 0.0, ground);
    ASSERT_EQ(shown.size(), afresh.size());
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = afresh.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 3);

    // Another appearance, another size: other pictures.
    desktop.setDark(true);
    ASSERT_TRUE(test::eventually([&] { return one->picturesReady(); }));
    const QList<qint64> dark = framePictures(*one);
    EXPECT_NE(dark, first);
    EXPECT_EQ(framePictures(*one), dark);
    one->setSpinnerSize(Spinner::Size::small);
    one->resize(one->sizeHint());
    ASSERT_TRUE(test::eventually([&] { return one->picturesReady(); }));
    EXPECT_NE(framePictures(*one), dark);
    UiScale::resetForTesting();
}

// While it turns, a frame is drawn only when the arc has moved to another of its pictures, and each picture is the
// arc at an angle within half a step (3°) of the turn's own.
TEST(Spinner, TurningDrawsTheArcAtItsAngle)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    desktop.setDark(false);
    UiScale::setForTesting(1.0);
    QWidget host;
    auto *spinner = new Spinner(Spinner::Size::large, &host);
    spinner->resize(spinner->sizeHint());
    host.resize(40, 40);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(test::eventually([&] { return spinner->picturesReady(); }));
    const QColor ground = host.palette().color(QPalette::Window);
    QSet<qint64> seen;
    for (int frame = 0; frame < 6; ++frame) {
        const double before = spinner->angle();
        ASSERT_TRUE(test::eventually([&] { return std::abs(spinner->angle() - before) >= 20; }));
        const double angle = spinner->angle();
        const QImage shown = spinner->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The nearest 6° step is the same picture drawn afresh.
        const double step = std::round(angle / 6.0) * 6.0;
        const QImage afresh = drawnAfresh(spinner->width(), step, ground);
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                worst = std::max(worst, std::abs(qGray(shown.pixel(x, y)) - qGray(afresh.pixel(x, y))));
        EXPECT_LE(worst, 3) << "at " << angle << "°";
        for (const qint64 picture : framePictures(*spinner))
            seen.insert(picture);
    }
    EXPECT_GE(seen.size(), 3) << "the arc moves on";
    UiScale::resetForTesting();
}

// A frame never waits for Qt's global thread pool, where the raster engine hands the pieces of an antialiased
// stroke: with that pool at one thread and the thread held, a new indicator is shown and its frames painted while
// the pool is still held (its pictures are made aside and come once the pool is free).
TEST(Spinner, AFrameNeverWaitsForQtsGlobalPool)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    desktop.setDark(false);
    UiScale::setForTesting(1.7); // a size no other indicator here has had its pictures made for
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // Held until let go, or for a minute: a frame that waits behind it then ends, and the test fails.
    test::PoolGate gate(*pool, std::chrono::minutes(1));

    QWidget host;
    auto *spinner = new Spinner(Spinner::Size::large, &host);
    spinner->resize(spinner->sizeHint());
    host.resize(spinner->size());
    host.show();
    for (int frame = 0; frame < 3; ++frame) {
        (void)spinner->grab();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(gate.open()) << "a frame waited for Qt's global pool";
    // Once the pool is free the pictures come, and a frame shows the arc.
    EXPECT_TRUE(test::eventually([&] { return spinner->picturesReady(); }));
    EXPECT_EQ(framePictures(*spinner).size(), 1);
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    UiScale::resetForTesting();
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
