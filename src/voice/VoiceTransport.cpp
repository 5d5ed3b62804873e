/*
 * Carries recognition events from pushing threads to one waiting coroutine. Both push and finish
 * lead to enqueue on the stream's own thread, so the queue, the end flag and the reader need no
 * lock. When a reader waits, enqueue posts one wake-up, and next() then takes the oldest event.
 */
#include "voice/VoiceTransport.h"

#include <QThread>

namespace quorvanta {

void VoiceEventStream::push(VoiceTransportEvent event)
{
    if (QThread::currentThread() == thread()) {
        enqueue(std::move(event));
        return;
    }
    QMetaObject::invokeMethod(this, [this, event = std::move(event)]() mutable { enqueue(std::move(event)); },
                              Qt::QueuedConnection);
}

void VoiceEventStream::finish()
{
    if (QThread::currentThread() == thread()) {
        enqueue(std::nullopt);
        return;
    }
    // Posted like the events, so the end arrives after those the same thread pushed earlier.
    QMetaObject::invokeMethod(this, [this] { enqueue(std::nullopt); }, Qt::QueuedConnection);
}

void VoiceEventStream::enqueue(std::optional<VoiceTransportEvent> event)
{
    if (m_finished)
        return;
    if (event)
        m_queue.append(std::move(*event));
    else
        m_finished = true;
    // The reader goes on from the event loop, never inside the pusher's call.
    if (m_reader && !m_wakeQueued) {
        m_wakeQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_wakeQueued = false;
            // The handle is cleared before resuming, because the reader may call next() again at
            // once and store a new one.
            if (auto reader = std::exchange(m_reader, {}))
                reader.resume();
        }, Qt::QueuedConnection);
    }
}

bool VoiceEventStream::Wait::await_ready() const noexcept
{
    return !stream->m_queue.isEmpty() || stream->m_finished;
}

void VoiceEventStream::Wait::await_suspend(std::coroutine_handle<> reader) noexcept
{
    stream->m_reader = reader;
}

QCoro::Task<std::optional<VoiceTransportEvent>> VoiceEventStream::next()
{
    co_await Wait{this};
    // Buffered events come out first, even after finish.
    if (m_queue.isEmpty())
        co_return std::nullopt;
    co_return m_queue.takeFirst();
}

} // namespace quorvanta

#include "moc_VoiceTransport.cpp"
