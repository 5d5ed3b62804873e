#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <expected>
#include <memory>
#include <optional>

namespace quorvanta {

// What speech recognition reports while voice mode listens.
struct VoiceTransportEvent
{
    enum class Kind { partial, committed, error, vadEnd };

    Kind kind = Kind::vadEnd;
    QString text; // the transcript (partial, committed) or the error code (error)

    static VoiceTransportEvent partial(QString text) { return {Kind::partial, std::move(text)}; }
    static VoiceTransportEvent committed(QString text) { return {Kind::committed, std::move(text)}; }
    static VoiceTransportEvent error(QString code) { return {Kind::error, std::move(code)}; }
    static VoiceTransportEvent vadEnd() { return {Kind::vadEnd, {}}; }

    bool operator==(const VoiceTransportEvent &) const = default;
};

enum class VoiceTransportError { unauthorized, unavailable, micDenied };

// One consumer's stream of transport events, buffered without limit. Events may be pushed from any thread;
// they are queued on the stream's own thread and read there in order.
class VoiceEventStream final : public QObject
{
    Q_OBJECT
public:
    explicit VoiceEventStream(QObject *parent = nullptr) : QObject(parent) {}

    void push(VoiceTransportEvent event);
    // No more events after those already pushed.
    void finish();
    bool finished() const { return m_finished; }

    // The next event, or none once the stream has ended and is drained. One reader at a time; whoever reads
    // holds the stream (a shared pointer) until the read ends.
    QCoro::Task<std::optional<VoiceTransportEvent>> next();

private:
    struct Wait
    {
        VoiceEventStream *stream;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> reader) noexcept;
        void await_resume() const noexcept {}
    };

    void enqueue(std::optional<VoiceTransportEvent> event);

    QList<VoiceTransportEvent> m_queue;
    bool m_finished = false;
    std::coroutine_handle<> m_reader;
    bool m_wakeQueued = false;
};

// Turns the user's speech into text. Every read of events() opens a new stream that receives every later
// event; the one before it receives nothing more.
class VoiceTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<std::expected<void, VoiceTransportError>> start(QString locale, QStringList hints) = 0;
    // Ends recognition, reports vadEnd and ends the event stream.
    virtual QCoro::Task<> stop() = 0;
    virtual std::shared_ptr<VoiceEventStream> events() = 0;

    // Whether this transport recognises audio that the application captures (fed through append).
    virtual bool takesAudio() const { return false; }
    // 16 kHz mono signed 16-bit samples; called on the capture's thread.
    virtual void append(const QByteArray &samples) { Q_UNUSED(samples); }
};

} // namespace quorvanta
