#include "support/DrawingLog.h"
#include "support/Eventually.h"
#include "support/PoolGate.h"

#include "app/kit/AppFonts.h"
#include "support/TestPaths.h"
#include "app/kit/SplashView.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>


using namespace quorvanta;
using namespace std::chrono_literals;

namespace {

const SplashView::Timing fast{300ms, 40ms, 16ms};

// The fade starts once the minimum has passed on the view's clock and the owner is ready, and ends one fade
// later, to the millisecond of that clock: the view's timers only wake it. A change of `ready` cancels the
// running wait; the minimum passing without the owner being ready changes nothing; the end comes once.
TEST(SplashView, FadeStartsAndEndsOnTheClock)
{
    using ms = std::chrono::milliseconds;
    const struct
    {
        const char *name;
        ms readyAt;
        ms fadeAt;
        ms finishAt;
    } rows[] = {
        {"ready from the start", 0ms, 1450ms, 1870ms},
        {"ready at 0.5 s", 500ms, 1450ms, 1870ms},
        {"ready at 3 s", 3000ms, 3000ms, 3420ms},
    };
    const SplashView::Timing timing; // 1.45 s at least, a fade of 0.42 s
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        SplashView splash(clock, timing);
        QSignalSpy finished(&splash, &SplashView::finished);
        ms now{0};
        const auto moveTo = [&](ms t) {
            clock.advance(t - now);
            now = t;
        };
        // Real time enough for a wait of `wait` to have woken the view at least once: a time in which nothing may
        // happen, as the clock it reads stands still.
        const auto letWake = [](ms wait) { QTest::qWait(int(wait.count()) + 60); };

        moveTo(row.readyAt);
        if (row.readyAt >= timing.minimumDisplay) {
            letWake(timing.minimumDisplay);
            EXPECT_FALSE(splash.leaving()) << "the minimum passed without the owner being ready";
        }
        splash.setReady(true);
        if (row.fadeAt > row.readyAt) {
            moveTo(row.fadeAt - 1ms);
            letWake(row.fadeAt - row.readyAt);
            EXPECT_FALSE(splash.leaving()) << "a millisecond before the minimum";
        }
        moveTo(row.fadeAt);
        ASSERT_TRUE(test::eventually([&] { return splash.leaving(); }));
        moveTo(row.finishAt - 1ms);
        letWake(timing.fade);
        EXPECT_EQ(finished.count(), 0) << "a millisecond before the fade's end";
        moveTo(row.finishAt);
        ASSERT_TRUE(test::eventually([&] { return finished.count() > 0; }));
        QTest::qWait(60); // a window in which the splash may not finish twice
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST(SplashView, WithoutMotionTheMarkIsCompleteFromTheStart)
{
    ManualClock clock;
    SplashView splash(clock, fast);
    splash.setMotionOK(true);
    EXPECT_DOUBLE_EQ(splash.animationTime(), 0.0);
    clock.advance(500ms);
    EXPECT_DOUBLE_EQ(splash.animationTime(), 0.5);
    splash.setMotionOK(false);
    EXPECT_DOUBLE_EQ(splash.animationTime(), SplashView::completeAt);
}

QImage markAt(double t, QSize size = {200, 200})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SplashView::drawMark(painter, QRectF(QPointF(0, 0), size), t);
    return image;
}

TEST(SplashView, TheMarkBuildsUpAlongItsTimeline)
{
    // Before 0.15 s nothing is drawn.
    const QImage blank = markAt(0.1);
    for (int y = 0; y < blank.height(); y += 5)
        for (int x = 0; x < blank.width(); x += 5)
            ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0) << x << "," << y;

    // Complete: the head dot rests white at the centre, the line reaches the top right.
    const QImage complete = markAt(SplashView::completeAt);
    EXPECT_EQ(complete.pixelColor(100, 100), QColor(Qt::white));
    EXPECT_GT(qAlpha(complete.pixel(188, 20)), 200);

    // A wide canvas draws in its centred square.
    const QImage wide = markAt(SplashView::completeAt, {400, 200});
    EXPECT_EQ(wide.pixelColor(200, 100), QColor(Qt::white));
    EXPECT_EQ(qAlpha(wide.pixel(40, 100)), 0);
}

// The glows of the line and of the head dot are blurred once: every later frame copies the same two pictures.
TEST(SplashView, EachFrameCopiesTheGlowsBlurredOnce)
{
    QList<qint64> first;
    for (const double t : {0.5, 0.7, 1.0, SplashView::completeAt}) {
        quorvanta::testing::DrawingLog log(QSize(200, 200));
        {
            QPainter painter(&log);
            SplashView::drawMark(painter, QRectF(0, 0, 200, 200), t);
        }
        EXPECT_EQ(log.pictures.size(), 2) << "the line's glow and the dot's at " << t;
        if (first.isEmpty())
            first = log.pictures;
        EXPECT_EQ(log.pictures, first) << "at " << t;
    }
}

TEST(SplashView, TheTitlesRiseMovesOnlyTheTitle)
{
    AppFonts::fontsRegistered();
    const QRectF window(0, 0, 640, 420);
    const SplashView::Layout rest = SplashView::layout(window, SplashView::completeAt);
    // At rest the column of mark, 26 points and title is centred in the window.
    EXPECT_DOUBLE_EQ(rest.mark.size().width(), 200);
    EXPECT_DOUBLE_EQ(rest.mark.center().x(), window.center().x());
    EXPECT_DOUBLE_EQ(rest.title.center().x(), window.center().x());
    EXPECT_DOUBLE_EQ(rest.title.top() - rest.mark.bottom(), 26);
    EXPECT_NEAR(rest.mark.top() - window.top(), window.bottom() - rest.title.bottom(), 1e-9);
    // The frame is drawn there: the head dot rests white at the centre of the mark.
    QImage frame(window.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        SplashView::drawFrame(painter, frame.rect(), SplashView::completeAt, 0.0);
    }
    EXPECT_EQ(frame.pixelColor(rest.mark.center().toPoint()), QColor(Qt::white));

    // Before the title shows and half-way through its rise, the mark stays where it rests; only the title is
    // lower, by 8 and by 4 points.
    const std::pair<double, double> drops[] = {{0.0, 8}, {1.15, 8}, {1.3, 4}, {3.0, 0}};
    for (const auto &[t, drop] : drops) {
        const SplashView::Layout at = SplashView::layout(window, t);
        EXPECT_EQ(at.mark, rest.mark) << t;
        EXPECT_NEAR(at.title.top() - rest.title.top(), drop, 1e-9) << t;
        EXPECT_EQ(at.title.size(), rest.title.size()) << t;
    }
}

// A frame of the splash never waits for Qt's global thread pool, where the raster engine hands the pieces of an
// antialiased stroke and of a glow copied through a clip: with that pool at one thread and the thread held, the
// splash's frames are painted while the pool is still held (each frame is drawn aside and copied once it comes).
// Once the pool is free the mark shows complete, its head dot white at the centre.
TEST(SplashView, AFrameNeverWaitsForQtsGlobalPool)
{
    AppFonts::fontsRegistered();
    ManualClock clock;
    SplashView splash(clock, fast);
    splash.resize(640, 420);
    clock.advance(std::chrono::milliseconds(1460)); // the mark complete
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // Held until let go, or for a minute: a frame that waits behind it then ends, and the test fails.
    test::PoolGate gate(*pool, std::chrono::minutes(1));
    for (int frame = 0; frame < 3; ++frame) {
        (void)splash.grab();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(gate.open()) << "a frame of the splash waited for Qt's global pool";
    const QPoint centre = SplashView::layout(QRectF(splash.rect()), SplashView::completeAt).mark.center().toPoint();
    EXPECT_TRUE(test::eventually([&] { return splash.grab().toImage().pixelColor(centre) == QColor(Qt::white); }))
        << "the complete mark never showed";
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}

TEST(SplashView, Screenshot)
{
    AppFonts::fontsRegistered();
    QImage image(640, 420, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        SplashView::drawFrame(painter, image.rect(), SplashView::completeAt, 0.0);
    }
    QDir().mkpath(quorvanta::test::testOutputDir());
    ASSERT_TRUE(image.save(quorvanta::test::testOutputDir() + QStringLiteral("/kit-splash.png")));
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), SplashView::background.rgb());
    // Halfway through the fade the picture is fainter than at rest.
    QImage fading(640, 420, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&fading);
        SplashView::drawFrame(painter, fading.rect(), SplashView::completeAt, 0.5);
    }
    const auto brightness = [](const QImage &img) {
        qint64 sum = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                sum += qGray(img.pixel(x, y));
        return sum;
    };
    EXPECT_LT(brightness(fading), brightness(image));
}

} // namespace
