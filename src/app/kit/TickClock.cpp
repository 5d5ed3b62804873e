#include "app/kit/TickClock.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace quorvanta {

TickClock::TickClock(const Clock &clock, QObject *parent) : QObject(parent), m_clock(&clock), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // The moments are worked out to the millisecond (and a tick's slack already lets it share a wake): the timer
    // keeps to them instead of adding a slack of its own.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++m_wakes;
        m_wakeAt.reset();
        settle(false);
    });
}

TickClock::~TickClock()
{
    for (const Tick &tick : m_ticks) {
        if (tick.shown)
            tick.shown->removeEventFilter(this);
    }
}

void TickClock::follow(QWidget *shown, Next next, std::function<void()> draw, std::chrono::milliseconds slack)
{
    if (std::none_of(m_ticks.begin(), m_ticks.end(), [shown](const Tick &t) { return t.shown == shown; })) {
        shown->installEventFilter(this);
        connect(shown, &QObject::destroyed, this, &TickClock::forget);
    }
    Tick tick;
    tick.shown = shown;
    tick.next = std::move(next);
    tick.draw = std::move(draw);
    tick.slack = std::max(slack, std::chrono::milliseconds(0));
    tick.onScreen = shown->isVisible();
    m_ticks.push_back(std::move(tick));
    reaim();
}

void TickClock::reaim()
{
    if (m_settling) {
        m_askAgain = true; // a tick's drawing changed what another shows: asked once the wake's drawing is done
        return;
    }
    settle(true);
}

void TickClock::catchUp()
{
    settle(false);
}

void TickClock::settle(bool all)
{
    m_settling = true;
    m_askAgain = all;
    QDateTime now = m_clock->now();
    // Drawn in the order followed. A tick whose widget went while another drew is skipped (and forgotten with it).
    for (std::size_t i = 0; i < m_ticks.size(); ++i) {
        Tick &tick = m_ticks[i];
        if (!tick.shown || !tick.onScreen || !tick.due || *tick.due > now)
            continue;
        tick.due.reset();
        if (tick.draw)
            tick.draw();
    }
    if (m_askAgain)
        now = m_clock->now();
    for (Tick &tick : m_ticks) {
        if (!tick.shown || !tick.onScreen || (tick.due && !m_askAgain))
            continue;
        tick.due = tick.next ? tick.next(now) : std::nullopt;
        // A moment that is not after `now` would wake the thread at once, again and again: the next millisecond.
        if (tick.due && *tick.due <= now)
            tick.due = now.addMSecs(1);
    }
    m_settling = false;
    m_askAgain = false;
    std::erase_if(m_ticks, [](const Tick &tick) { return tick.shown == nullptr; });
    aim(now);
}

void TickClock::aim(const QDateTime &now)
{
    std::optional<QDateTime> wake;
    for (const Tick &tick : m_ticks) {
        if (!tick.shown || !tick.onScreen || !tick.due)
            continue;
        const QDateTime latest = tick.due->addMSecs(tick.slack.count());
        if (!wake || latest < *wake)
            wake = latest;
    }
    // Every tick due by then is drawn in that wake: one due a little after another's moment, within that one's
    // slack, shares its wake.
    m_wakeAt = wake;
    if (!wake) {
        m_timer->stop();
        return;
    }
    const qint64 in = std::clamp<qint64>(now.msecsTo(*wake), 0, kLongestSleep.count());
    m_timer->start(int(in));
}

bool TickClock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const bool onScreen = event->type() == QEvent::Show;
        bool changed = false;
        for (Tick &tick : m_ticks) {
            if (tick.shown == watched && tick.onScreen != onScreen) {
                tick.onScreen = onScreen;
                changed = true;
            }
        }
        if (changed) {
            // Back on screen, a tick is asked afresh: its moment may have passed while nothing showed it, and
            // whatever it shows is drawn now.
            if (onScreen) {
                for (Tick &tick : m_ticks) {
                    if (tick.shown == watched)
                        tick.due = m_clock->now();
                }
                if (!m_settling)
                    settle(false);
            } else if (!m_settling) {
                aim(m_clock->now());
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TickClock::forget()
{
    // A widget gone while the ticks draw is forgotten once they are done.
    if (m_settling)
        return;
    std::erase_if(m_ticks, [](const Tick &tick) { return tick.shown == nullptr; });
    aim(m_clock->now());
}

} // namespace quorvanta

#include "moc_TickClock.cpp"
