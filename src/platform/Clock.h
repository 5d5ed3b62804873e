#pragma once

#include <QDateTime>
#include <chrono>

namespace quorvanta {

// Every read of the time goes through a Clock, so tests can move time by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    // Wall-clock time, for time stamps shown or written.
    virtual QDateTime now() const = 0;
    // Monotonic time, for intervals and deadlines.
    virtual std::chrono::steady_clock::time_point steadyNow() const = 0;

    // The process-wide system clock.
    static const Clock &system();
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::chrono::steady_clock::time_point steadyNow() const override { return std::chrono::steady_clock::now(); }
};

// A clock that only moves when told to.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000))
        : m_wall(std::move(start))
    {
    }
    QDateTime now() const override { return m_wall; }
    std::chrono::steady_clock::time_point steadyNow() const override { return m_steady; }
    void advance(std::chrono::milliseconds by)
    {
        m_wall = m_wall.addMSecs(by.count());
        m_steady += by;
    }
    void setNow(QDateTime wall) { m_wall = std::move(wall); }

private:
    QDateTime m_wall;
    std::chrono::steady_clock::time_point m_steady{};
};

} // namespace quorvanta
