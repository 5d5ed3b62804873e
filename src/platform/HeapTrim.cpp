#include "platform/HeapTrim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvanta::HeapTrim {

namespace {

std::atomic<quint64> s_trims{0};
std::atomic<void (*)()> s_beforeTrim{nullptr};
// Main thread only.
std::optional<Footprint> s_afterLastTrim;
// A trim asked for after a large release is due (main thread only).
bool s_afterRelease = false;

Footprint footprint()
{
    Footprint now;
#if defined(__GLIBC__)
    now.freeBytes = mallinfo2().fordblks;
#endif
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long size = 0;
        unsigned long long resident = 0;
        if (std::fscanf(statm, "%llu %llu", &size, &resident) == 2)
            now.residentBytes = resident * quint64(sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    return now;
}

// Main thread only.
void trimIfWorthIt()
{
    if (!worthTrimming(footprint(), s_afterLastTrim))
        return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    s_afterLastTrim = footprint();
}

// When the user last pressed a key or a button or turned the wheel (main thread only): what that starts (a page
// opened, a list switched, a sheet closed) often asks for nothing the trim waits for, and a trim landing inside it
// holds it up as long as the trim takes.
class InputWatch : public QObject
{
public:
    using QObject::QObject;

    qint64 msSinceInput() const { return m_lastInput.isValid() ? m_lastInput.elapsed() : quietMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            m_lastInput.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_lastInput;
};

// The one timer, a child of the application object (gone with it). Main thread only.
QTimer *trimTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        QCoreApplication *app = QCoreApplication::instance();
        auto *input = new InputWatch(app);
        app->installEventFilter(input);
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::CoarseTimer);
        timer->setInterval(quietMs);
        QObject::connect(timer, &QTimer::timeout, [input] {
            // Quiet also means no input for the quiet time.
            if (const qint64 since = input->msSinceInput(); since < quietMs) {
                timer->start(int(quietMs - since));
                return;
            }
            s_afterRelease = false;
            if (auto release = s_beforeTrim.load())
                release();
            trimIfWorthIt();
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
            // The trim due after a large release hands back what a polled read frees too, and the polls (every
            // second or two while the market is open) would otherwise keep moving it on.
            if (s_afterRelease && quiet.count() > quietMs)
                return;
            // A longer quiet time asked for earlier still holds.
            const int left = timer->isActive() ? timer->remainingTime() : 0;
            timer->start(std::max(int(quiet.count()), left));
        },
        Qt::QueuedConnection);
}

void soonAfterRelease()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            s_afterRelease = true;
            trimTimer()->start(quietMs);
        },
        Qt::QueuedConnection);
}

bool worthTrimming(const Footprint &now, const std::optional<Footprint> &afterLast)
{
    if (!afterLast)
        return true;
    // Freed since (the free space grew), or taken in since and perhaps freed again (free pages used again are
    // resident again): either can be handed back. Neither, and a trim would hand back the same pages again.
    return now.freeBytes >= afterLast->freeBytes + worthTrimmingBytes
           || now.residentBytes >= afterLast->residentBytes + worthTrimmingBytes;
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
