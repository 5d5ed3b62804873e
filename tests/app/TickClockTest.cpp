// The page's one clock for what ticks at rest: it wakes the thread only when what a tick shows changes, ticks close
// in time share one wake, nothing waits while nothing shows, and a moment that passed out of sight is drawn on return.

#include "app/kit/TickClock.h"
#include "support/Eventually.h"

#include <QLabel>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace std::chrono_literals;

namespace {

QDateTime morning()
{
    return QDateTime(QDate(2026, 12, 14), QTime(5, 59, 50), QTimeZone(19800));
}

// A count of whole `unit`s since `from`, as a label shows it, drawn on the clock.
struct Count
{
    QLabel *label;
    QDateTime from;
    qint64 unitMs;
    int draws = 0;

    QString textAt(const QDateTime &now) const { return QString::number(from.msecsTo(now) / unitMs); }
    QDateTime nextAt(const QDateTime &now) const { return from.addMSecs((from.msecsTo(now) / unitMs + 1) * unitMs); }
    void follow(TickClock &ticks, std::chrono::milliseconds slack = 0ms)
    {
        label->setText(textAt(ticks.now()));
        ticks.follow(label, [this](const QDateTime &now) { return std::optional<QDateTime>(nextAt(now)); },
                     [this, &ticks] {
                         ++draws;
                         label->setText(textAt(ticks.now()));
                     },
                     slack);
    }
};

} // namespace

// Each wake of the real timer draws a change: the clock is moved to the moment the tick asked for, and the wake
// comes with the text that moment shows.
TEST(TickClock, TheTimerWakesOnlyWhenTheShownTextChanges)
{
    ManualClock clock(morning());
    QWidget host;
    TickClock ticks(clock);
    Count count{new QLabel(&host), clock.now(), 40};
    count.follow(ticks);
    host.show();
    count.draws = 0; // coming on screen draws it once
    for (int step = 1; step <= 5; ++step) {
        const std::optional<QDateTime> wake = ticks.nextWake();
        ASSERT_TRUE(wake.has_value());
        EXPECT_EQ(*wake, count.from.addMSecs(step * 40)) << "the moment the text changes, not before or after";
        const QString before = count.label->text();
        clock.setNow(*wake);
        ASSERT_TRUE(test::eventually([&] { return count.label->text() != before; })) << step;
        EXPECT_EQ(count.label->text(), QString::number(step));
    }
    EXPECT_EQ(ticks.wakes(), 5u) << "no wake drew nothing";
    EXPECT_EQ(count.draws, 5);
}

// A frame every 300 ms and a count each second allowed 350 ms late: the count never wakes the thread on its own,
// and shows each second within its slack.
TEST(TickClock, TicksCloseInTimeShareOneWake)
{
    ManualClock clock(morning());
    QWidget host;
    TickClock ticks(clock);
    Count frames{new QLabel(&host), clock.now().addMSecs(-10), 300};
    Count seconds{new QLabel(&host), clock.now(), 1000};
    frames.follow(ticks);
    seconds.follow(ticks, 350ms);
    host.show();
    frames.draws = seconds.draws = 0; // coming on screen draws each once
    const QDateTime end = clock.now().addSecs(6);
    int wakes = 0;
    while (clock.now() < end) {
        ASSERT_TRUE(ticks.nextWake().has_value());
        const QString second = seconds.label->text();
        clock.setNow(*ticks.nextWake());
        ticks.catchUp();
        ++wakes;
        EXPECT_EQ(seconds.label->text(), seconds.textAt(clock.now()));
        EXPECT_EQ(frames.label->text(), frames.textAt(clock.now()));
        if (seconds.label->text() != second) {
            EXPECT_LE(seconds.from.msecsTo(clock.now()) % 1000, 350) << "a second shown late beyond its slack";
        }
    }
    EXPECT_EQ(wakes, frames.draws) << "every wake is a frame's";
    EXPECT_EQ(seconds.draws, 6);
}

// Out of sight nothing waits; back on screen after its moment, a tick is drawn at once.
TEST(TickClock, NothingWaitsWhileNothingShowsAndAMomentPassedMeanwhileIsDrawnOnReturn)
{
    ManualClock clock(morning());
    QWidget host;
    auto *shown = new QWidget(&host);
    auto *boundary = new QLabel(shown);
    TickClock ticks(clock);
    const QDateTime six = QDateTime(QDate(2026, 12, 14), QTime(6, 0), QTimeZone(19800));
    const auto textAt = [six](const QDateTime &now) { return now < six ? QStringLiteral("fresh") : QStringLiteral("expired"); };
    boundary->setText(textAt(clock.now()));
    ticks.follow(boundary, [six](const QDateTime &now) -> std::optional<QDateTime> {
        return now < six ? std::optional<QDateTime>(six) : std::nullopt;
    }, [&] { boundary->setText(textAt(clock.now())); });
    host.show();
    EXPECT_EQ(ticks.nextWake(), six);

    // The page left: no wake waits for it, however the time goes.
    shown->hide();
    EXPECT_FALSE(ticks.nextWake().has_value());
    clock.setNow(six.addSecs(20));
    ticks.catchUp();
    EXPECT_EQ(boundary->text(), QStringLiteral("fresh")) << "nothing drawn out of sight";

    // Back: drawn at once, and nothing more to wait for.
    shown->show();
    EXPECT_EQ(boundary->text(), QStringLiteral("expired"));
    EXPECT_FALSE(ticks.nextWake().has_value());

    // Gone with its widget.
    delete shown;
    EXPECT_FALSE(ticks.nextWake().has_value());
}

// A moment hours away is still met when the thread's timers stood still meanwhile (a computer asleep): the clock
// never sleeps longer than a minute without looking at the time again.
TEST(TickClock, AFarMomentIsLookedAtAgainWithinAMinute)
{
    ManualClock clock(morning().addSecs(-3 * 3600));
    QWidget host;
    auto *label = new QLabel(QStringLiteral("fresh"), &host);
    TickClock ticks(clock);
    const QDateTime six = QDateTime(QDate(2026, 12, 14), QTime(6, 0), QTimeZone(19800));
    ticks.follow(label, [six](const QDateTime &now) -> std::optional<QDateTime> { return now < six ? std::optional<QDateTime>(six) : std::nullopt; },
                 [&] { label->setText(clock.now() < six ? QStringLiteral("fresh") : QStringLiteral("expired")); });
    host.show();
    auto *timer = ticks.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_LE(timer->remainingTime(), int(TickClock::kLongestSleep.count()));
    EXPECT_EQ(ticks.nextWake(), six);
}
