#pragma once

// What a page shows that changes with the time alone: a countdown, an age, a breathing dot, a state that ends at a
// time of day (a broker token that expires at dawn, the market's opening and closing minute). Each such tick tells
// when what it shows next changes, and the page's one clock wakes the window's thread only then, drawing every
// tick due at that moment in the same wake. Every time is read from the Clock the clock is given.

#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

namespace quorvanta {

class TickClock final : public QObject
{
    Q_OBJECT

public:
    // When what a tick shows next changes after `now`; none while it does not change with the time alone.
    using Next = std::function<std::optional<QDateTime>(const QDateTime &now)>;

    explicit TickClock(const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~TickClock() override;

    const Clock &clock() const { return *m_clock; }
    QDateTime now() const { return m_clock->now(); }

    // Follows a tick of `shown`: `draw` draws it anew once its moment (`next`) has come, at that moment or up to
    // `slack` later, so that ticks close in time share one wake. It runs while `shown` is on screen (shown, in a
    // window the window system shows); one that comes on screen after its moment passed is drawn at once. The tick
    // goes with `shown`.
    void follow(QWidget *shown, Next next, std::function<void()> draw,
                std::chrono::milliseconds slack = std::chrono::milliseconds(0));

    // What a followed widget shows changed otherwise (new data, a new state): each tick's next moment is asked
    // again.
    void reaim();

    // The clock was set, not run (a test's clock moved by hand): what came due is drawn now.
    void catchUp();

    // When the thread is woken next; none while no tick is waiting.
    std::optional<QDateTime> nextWake() const { return m_wakeAt; }
    // How many times the clock woke the thread.
    quint64 wakes() const { return m_wakes; }

    // The longest the thread sleeps without looking at the time again: its timers stand still while the computer
    // sleeps, but the time of day does not.
    static constexpr std::chrono::milliseconds kLongestSleep{60'000};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tick
    {
        QPointer<QWidget> shown;
        Next next;
        std::function<void()> draw;
        std::chrono::milliseconds slack{0};
        std::optional<QDateTime> due;
        bool onScreen = false;
    };

    // Draws what has come due and asks the ticks drawn (or all with `all`) for their next moment, then sets the
    // timer for the earliest.
    void settle(bool all);
    void aim(const QDateTime &now);
    void forget();

    const Clock *m_clock;
    QTimer *m_timer;
    std::vector<Tick> m_ticks;
    std::optional<QDateTime> m_wakeAt;
    quint64 m_wakes = 0;
    bool m_settling = false;
    bool m_askAgain = false;
};

} // namespace quorvanta
