#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <type_traits>
#include <utility>

namespace quorvanta {

// The one worker thread the keyring is asked on. A keyring call can wait for as long as the desktop's unlock
// prompt stays unanswered, or for a slow Secret Service, so none runs on the UI thread: the caller awaits it
// here. One thread keeps the calls in the order they were made (a save before the read that follows it).
// Whatever a call uses must outlive this object, whose destruction waits for the call in progress.
class KeyringThread
{
public:
    KeyringThread()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setObjectName(QStringLiteral("keyring"));
    }
    ~KeyringThread() { m_pool.waitForDone(); }
    KeyringThread(const KeyringThread &) = delete;
    KeyringThread &operator=(const KeyringThread &) = delete;

    // Runs `call` on the keyring's thread. A coroutine awaits the future (QCoro), made in a statement of its
    // own (a closure made inside a co_await expression is destroyed twice by g++ 12), and resumes on its own
    // thread with the result; one of an object that can go meanwhile checks it is still there.
    template <typename Call>
    QFuture<std::invoke_result_t<Call>> run(Call call)
    {
        return QtConcurrent::run(&m_pool, std::move(call));
    }

private:
    QThreadPool m_pool;
};

} // namespace quorvanta
