#include "control/NetworkThread.h"

#include "control/ControlConnections.h"
#include "control/ControlSession.h"
#include "control/ReplyDecoder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace quorvanta::NetworkThread {

namespace {

thread_local QObject *t_context = nullptr; // on the network thread: the context object living there

// Owns the thread; stopped before the application object is taken down.
class Host final : public QObject
{
public:
    Host() : QObject(QCoreApplication::instance())
    {
        m_thread.setObjectName(QStringLiteral("network"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        // The context, and the pool that is its child, go with the thread's last events, on the thread itself.
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(m_context, [context = m_context] { t_context = context; }, Qt::QueuedConnection);
    }

    ~Host() override
    {
        // Every call still open is called off on its own thread: the coroutines waiting for them end there and
        // their callers get a cancellation.
        QMetaObject::invokeMethod(
            m_context,
            [context = m_context] {
                for (ControlConnections *pool : context->findChildren<ControlConnections *>())
                    pool->abortAll();
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        // A large reply still being decoded is handed back before the application object goes.
        ReplyDecoder::pool().waitForDone();
    }

    QObject *context() const { return m_context; }

private:
    QThread m_thread;
    QObject *m_context = nullptr;
};

QPointer<Host> s_host; // main thread only

} // namespace

QObject *context()
{
    Q_ASSERT(QCoreApplication::instance());
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!s_host) {
        s_host = new Host;
        // Stopped while the application object is still whole (its children go later, after its own teardown).
        static const bool stopsAtExit = [] {
            qAddPostRoutine(&stop);
            return true;
        }();
        Q_UNUSED(stopsAtExit);
    }
    return s_host->context();
}

ControlConnections *pool(bool longCalls)
{
    Q_ASSERT(t_context);
    QObject *here = t_context;
    const QString name = longCalls ? QStringLiteral("longCalls") : QStringLiteral("calls");
    auto *connections = here->findChild<ControlConnections *>(name, Qt::FindDirectChildrenOnly);
    if (!connections) {
        connections = ControlSession::newPool(here);
        connections->setObjectName(name);
    }
    return connections;
}

void postIfRunning(std::function<void()> work)
{
    // A reply cancelled as the application object goes (a quit) finds the thread stopped already.
    if (!QCoreApplication::instance())
        return;
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (s_host)
        QMetaObject::invokeMethod(s_host->context(), std::move(work), Qt::QueuedConnection);
}

void stop()
{
    delete s_host.data();
}

} // namespace quorvanta::NetworkThread
