#pragma once

// Watches the control calls of the main thread (both of its pools), so that a test waits for the reply it means
// instead of a time: "the late reply of the first search has come and been handled", "nothing is in flight".
// Made before the calls it waits for.

#include <control/ControlConnections.h>
#include "support/Eventually.h"
#include <control/ControlSession.h>
#include <control/ReplyDecoder.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

namespace quorvanta::test {

class ControlCalls : public QObject
{
public:
    ControlCalls()
    {
        for (const bool longCalls : {false, true}) {
            ControlConnections *pool = ControlSession::pool(longCalls);
            QObject::connect(pool, &ControlConnections::started, this, [this](const QString &path) {
                ++m_live;
                ++m_started[path];
            });
            QObject::connect(pool, &ControlConnections::ended, this, [this](const QString &path) {
                --m_live;
                ++m_ended[path];
            });
        }
    }

    // Calls to the URL path `path` ("/chat", without the query) begun and ended since this watch was made.
    int started(const QString &path) const { return m_started.value(path); }
    int ended(const QString &path) const { return m_ended.value(path); }
    // The URL paths called since this watch was made.
    QStringList paths() const { return m_started.keys(); }

    // Waits until `count` calls to `path` have ended, whatever their outcome (a reply, an error, a cancellation),
    // and what their replies set off on this thread has run; false when that has not come within `ms`.
    [[nodiscard]] bool awaitEnded(const QString &path, int count, int ms = kHungAfterMs)
    {
        return QTest::qWaitFor([&] { return ended(path) >= count && handled(); }, ms);
    }

    // Waits until every call to `path` begun so far (one at least) has ended and been handled.
    [[nodiscard]] bool awaitIdle(const QString &path, int ms = kHungAfterMs)
    {
        const auto over = [&] { return started(path) > 0 && ended(path) >= started(path); };
        return QTest::qWaitFor([&] { return over() && handled() && over(); }, ms);
    }

    // Waits until no call is in flight and what the last replies set off on this thread has run.
    [[nodiscard]] bool awaitQuiet(int ms = kHungAfterMs)
    {
        return QTest::qWaitFor([&] { return m_live <= 0 && handled() && m_live <= 0; }, ms);
    }

private:
    // A large reply is decoded on the decoder thread and resumes its caller by a queued call, and a handled
    // reply may post more work (a layout, the next call): both are done when this holds.
    static bool handled()
    {
        if (ReplyDecoder::pool().activeThreadCount() > 0)
            return false;
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        return ReplyDecoder::pool().activeThreadCount() == 0;
    }

    QHash<QString, int> m_started;
    QHash<QString, int> m_ended;
    int m_live = 0;
};

} // namespace quorvanta::test
