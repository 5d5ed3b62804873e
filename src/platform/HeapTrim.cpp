#include "platform/HeapTrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvanta::HeapTrim {

namespace {

std::atomic<quint64> s_trims{0};
std::atomic<void (*)()> s_beforeTrim{nullptr};

// The one timer, a child of the application object (gone with it). Main thread only.
QTimer *trimTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::CoarseTimer);
        timer->setInterval(quietMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (auto release = s_beforeTrim.load())
                release();
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            ++s_trims;
        });
    }
    return timer;
}

} // namespace

void configureAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The free space at the top of the heap is handed back by the trim after a quiet moment, not at every free:
    // with a small threshold each text shaped (its buffers freed at the top) moved the heap's end down and up
    // again, a system call and fresh pages each time.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    // Small blocks freed are merged with their neighbours as they are freed, by the thread that frees them: with
    // fast bins they waited, and the main thread's next larger request merged them all, among them the tens of
    // thousands a decoder thread let go of a replaced overview.
    mallopt(M_MXFAST, 0);
#endif
}

void soon()
{
    soon(std::chrono::milliseconds(quietMs));
}

void soon(std::chrono::milliseconds quiet)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [quiet] {
            QTimer *timer = trimTimer();
            // A longer quiet time asked for earlier still holds.
            const int left = timer->isActive() ? timer->remainingTime() : 0;
            timer->start(std::max(int(quiet.count()), left));
        },
        Qt::QueuedConnection);
}

void beforeTrim(void (*release)())
{
    s_beforeTrim.store(release);
}

quint64 trimsRun()
{
    return s_trims.load();
}

} // namespace quorvanta::HeapTrim
