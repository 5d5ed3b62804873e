/*
 * Runs closures on a thread started on demand, by queued calls to an object that lives on it.
 */
#include "voice/engines/OwnThread.h"

#include <QThread>

namespace quorvanta {

OwnThread::~OwnThread()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    // After wait() nothing runs on the thread any more, so its object can be deleted from here.
    delete m_context;
    delete m_thread;
}

QObject *OwnThread::context()
{
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(m_name);
        m_context = new QObject;
        m_context->moveToThread(m_thread);
        m_thread->start();
    }
    return m_context;
}

void OwnThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(context(), std::move(work), Qt::QueuedConnection);
}

void OwnThread::runAndWait(const std::function<void()> &work)
{
    // Calling this from the thread itself would deadlock.
    if (m_thread)
        QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

} // namespace quorvanta
