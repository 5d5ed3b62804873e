#include "platform/HeapTrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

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
#endif
}

void soon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [] { trimTimer()->start(); }, Qt::QueuedConnection);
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
