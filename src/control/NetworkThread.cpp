#include "control/NetworkThread.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

namespace quorvanta::NetworkThread {

namespace {

// Owns the thread; a child of the application object, so the thread stops before Qt's network internals go.
class Host final : public QObject
{
public:
    Host() : QObject(QCoreApplication::instance())
    {
        m_thread.setObjectName(QStringLiteral("network"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        // The context goes with the thread's last events, on the thread itself.
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }

    ~Host() override
    {
        // Every reply still open is aborted on its own thread: the coroutines waiting for them end there, their
        // callers get a cancellation, and the pool goes with its thread.
        QMetaObject::invokeMethod(
            m_context,
            [] {
                if (QNetworkAccessManager *nam = s_pool) {
                    for (QNetworkReply *reply : nam->findChildren<QNetworkReply *>())
                        reply->abort();
                    delete nam;
                }
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QObject *context() const { return m_context; }

    static inline thread_local QPointer<QNetworkAccessManager> s_pool;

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
    if (!s_host)
        s_host = new Host;
    return s_host->context();
}

QNetworkAccessManager *pool()
{
    Q_ASSERT(QThread::currentThread() != QCoreApplication::instance()->thread());
    QPointer<QNetworkAccessManager> &slot = Host::s_pool;
    if (!slot) {
        slot = new QNetworkAccessManager;
        slot->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        slot->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        slot->setAutoDeleteReplies(false);
    }
    return slot;
}

void stop()
{
    delete s_host.data();
}

} // namespace quorvanta::NetworkThread
