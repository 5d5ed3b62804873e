#pragma once

// Whether a paint waits behind work of ours. Qt's raster engine (6.4) spreads a large translucent fill over Qt's
// global thread pool and waits for its pieces; with that pool at one thread (a one-processor machine), a fill ends
// only while no job of ours holds that thread. A test holds its job (a double that blocks until released), then
// paints such a fill on the UI thread and checks that it ended while the job was still held.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvanta::test {

// Paints beside one held job with Qt's global pool at one thread, started before the job is held and kept meanwhile,
// as the application keeps the pool's threads (a job held inside the dynamic loader, a library's load, holds the
// loader's lock, which making any new thread waits for).
class FillBesideHeldWork
{
public:
    // `release` lets the held job go; it is called from another thread when a fill has waited for a minute (the
    // fill is then waiting behind the held job), so that fault fails the test instead of hanging it.
    explicit FillBesideHeldWork(std::function<void()> release)
        : m_maxThreads(QThreadPool::globalInstance()->maxThreadCount())
        , m_expiry(QThreadPool::globalInstance()->expiryTimeout())
        , m_release(std::move(release))
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        paint(); // the pool's thread is started here, before any job is held
        m_rescue = std::thread([this] {
            std::unique_lock guard(m_lock);
            m_turned.wait(guard, [this] { return m_filling || m_over; });
            if (!m_over && !m_turned.wait_for(guard, std::chrono::minutes(1), [this] { return !m_filling; }))
                m_release();
        });
    }
    ~FillBesideHeldWork()
    {
        {
            std::lock_guard guard(m_lock);
            m_over = true;
        }
        m_turned.notify_all();
        m_rescue.join();
        QThreadPool::globalInstance()->setExpiryTimeout(m_expiry);
        QThreadPool::globalInstance()->setMaxThreadCount(m_maxThreads);
    }
    FillBesideHeldWork(const FillBesideHeldWork &) = delete;
    FillBesideHeldWork &operator=(const FillBesideHeldWork &) = delete;

    // Paints a translucent 1,440 × 900 fill on this thread (once per fixture) and gives whether `held()` was still true when it
    // ended.
    bool largeFillEndsWhile(const std::function<bool()> &held)
    {
        {
            std::lock_guard guard(m_lock);
            m_filling = true;
        }
        m_turned.notify_all();
        paint();
        const bool stillHeld = held();
        {
            std::lock_guard guard(m_lock);
            m_filling = false;
        }
        m_turned.notify_all();
        return stillHeld;
    }

private:
    static void paint()
    {
        QImage canvas(1440, 900, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), QColor(20, 90, 200, 128));
    }

    const int m_maxThreads;
    const int m_expiry;
    const std::function<void()> m_release;
    std::mutex m_lock;
    std::condition_variable m_turned;
    bool m_filling = false;
    bool m_over = false;
    std::thread m_rescue;
};

} // namespace quorvanta::test
