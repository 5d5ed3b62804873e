#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QThread;

namespace quorvanta {

// A thread with an event loop of its own, started at its first use, and an object living on it that queued
// work runs in. Ending it waits for the thread.
class OwnThread final
{
public:
    explicit OwnThread(QString name) : m_name(std::move(name)) {}
    ~OwnThread();
    OwnThread(const OwnThread &) = delete;
    OwnThread &operator=(const OwnThread &) = delete;

    bool started() const { return m_thread != nullptr; }
    // The object on the thread, starting the thread first.
    QObject *context();
    // Runs the work on the thread after what was queued before.
    void post(std::function<void()> work);
    // Runs the work on the thread and waits for it; nothing when the thread never started.
    void runAndWait(const std::function<void()> &work);

private:
    QString m_name;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
};

} // namespace quorvanta
