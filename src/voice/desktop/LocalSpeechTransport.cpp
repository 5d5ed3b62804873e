/*
 * Runs a speech recogniser on a worker thread and turns its progress into partial, committed and
 * error events. Callers leave commands and samples in the worker's queues; the worker handles them
 * with the lock released and posts each event back through the event loop, tagged with its session
 * number. The transport passes an event on only if that number is still the current session, so
 * late results of a stopped session vanish. Events also need a stream to go to, which events()
 * creates.
 */
#include "voice/desktop/LocalSpeechTransport.h"

#include "voice/desktop/CrossThreadReply.h"

#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace quorvanta {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Multiplies before dividing, so no precision is lost early: 1,200 ms give 1,200 * 16,000 / 1,000
// = 19,200 samples.
constexpr qint64 samplesIn(std::chrono::milliseconds span)
{
    return span.count() * LocalSpeechTransport::sampleRate / 1000;
}

// Audio is decoded in slices of 100 ms, so the text and the pause are looked at every 100 ms of audio.
constexpr qsizetype sliceSamples = LocalSpeechTransport::sampleRate / 10;

} // namespace

// The decoding thread. The lock guards the command queue, the queued audio and the flags append() reads; the
// recogniser and the utterance's text belong to the thread alone.
class LocalSpeechTransport::Worker
{
public:
    struct Start
    {
        quint64 session;
        QStringList hints;
        CrossThreadReply<bool> started;
    };
    struct Stop
    {
        CrossThreadReply<bool> stopped;
    };
    struct Forget
    {
    };
    struct Unmute
    {
    };
    struct Failure
    {
        QString code;
    };
    using Command = std::variant<Start, Stop, Forget, Unmute, Failure>;

    Worker(LocalSpeechTransport *owner, SpeechDecoderFactory factory, Timing timing)
        : m_owner(owner), m_factory(std::move(factory)), m_timing(timing), m_thread([this] { run(); })
    {
    }

    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            // Set under the lock, so the thread cannot test the flag, miss the wake-up and then
            // sleep through the join.
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void send(Command command, bool stopAudio = false)
    {
        {
            std::lock_guard lock(m_mutex);
            // Done here rather than when the command is handled, so new samples are refused at
            // once even while the thread is busy decoding.
            if (stopAudio) {
                m_running = false;
                m_audio.clear();
            }
            m_commands.push_back(std::move(command));
        }
        m_wake.notify_one();
    }

    void append(const QByteArray &bytes)
    {
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
        const auto count = bytes.size() / qsizetype(sizeof(qint16));
        {
            std::lock_guard lock(m_mutex);
            if (!m_running || m_muted || count == 0)
                return;
            m_audio.insert(m_audio.end(), samples, samples + count);
            m_lastAudioAt = SteadyClock::now();
        }
        m_wake.notify_one();
    }

    void setMuted(bool muted)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_muted == muted)
                return;
            m_muted = muted;
            if (muted)
                m_audio.clear();
            // Queued under the same lock as the flag: run() takes commands before audio, so
            // samples accepted after unmuting are decoded only once Unmute has set the echo tail.
            m_commands.push_back(muted ? Command(Forget{}) : Command(Unmute{}));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_commands.empty()) {
                Command command = std::move(m_commands.front());
                m_commands.pop_front();
                // Handlers take the lock themselves, and append() must not wait for decoding, so
                // commands and audio are both handled with it released.
                lock.unlock();
                std::visit([this](auto &c) { handle(c); }, command);
                lock.lock();
                continue;
            }
            if (!m_audio.empty()) {
                std::vector<qint16> audio;
                audio.swap(m_audio);
                lock.unlock();
                decode(audio);
                lock.lock();
                continue;
            }
            if (m_session != 0 && !m_text.isEmpty()) {
                // No audio comes (the microphone stalled): the pause is measured on the wall clock instead.
                const auto deadline = std::max(m_textAt, m_lastAudioAt) + m_timing.silence;
                // With text at 10.0 s, the last audio at 10.5 s and a pause of 1.2 s, the commit
                // is due at 11.7 s. An earlier wake-up or new work goes round the loop, which
                // works out the deadline again.
                if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_commands.empty()
                    && m_audio.empty() && !m_quit) {
                    lock.unlock();
                    commitText();
                    lock.lock();
                }
                continue;
            }
            m_wake.wait(lock);
        }
    }

    void post(VoiceTransportEvent event)
    {
        // The session number is copied now, because m_session may have moved on by the time the
        // owner's thread runs this.
        QMetaObject::invokeMethod(m_owner, [owner = m_owner, session = m_session, event = std::move(event)]() mutable {
            owner->deliver(session, std::move(event));
        }, Qt::QueuedConnection);
    }

    void handle(Start &start)
    {
        endSession();
        // The recogniser is kept across sessions and made only when there is none: at the first
        // start, or after it refused an utterance.
        if (!m_decoder)
            m_decoder = m_factory();
        bool ok = m_decoder != nullptr;
        if (ok) {
            m_decoder->favour(start.hints);
            ok = m_decoder->startUtterance();
            if (!ok)
                m_decoder.reset(); // a recogniser that cannot begin is made afresh next time
        }
        if (ok) {
            m_session = start.session;
            resetUtterance();
            m_carry.clear();
            m_dropSamples = 0;
            // Audio is let in last, once the utterance and the counters are ready; samples queued
            // before that are thrown away.
            std::lock_guard lock(m_mutex);
            m_running = true;
            m_audio.clear();
        }
        start.started.answer(ok);
    }

    void handle(Stop &stop)
    {
        endSession();
        stop.stopped.answer(true);
    }

    void handle(Forget &)
    {
        // Words heard while the answer was spoken are the loudspeaker's: the utterance begins again.
        m_carry.clear();
        if (m_session != 0)
            restartUtterance();
    }

    // Counted in samples, not in time: 300 ms make 4,800 samples, which decode() skips from the
    // audio that follows.
    void handle(Unmute &) { m_dropSamples = samplesIn(m_timing.echoTail); }

    void handle(Failure &failure)
    {
        if (m_session != 0)
            post(VoiceTransportEvent::error(failure.code));
    }

    // Ends the session without committing: the recogniser's final text and any words not yet
    // committed are dropped.
    void endSession()
    {
        if (m_session != 0 && m_decoder && m_utteranceOpen)
            m_decoder->endUtterance();
        m_utteranceOpen = false;
        m_session = 0;
        m_text.clear();
    }

    void resetUtterance()
    {
        m_utteranceOpen = true;
        m_text.clear();
        m_samplesSinceText = 0;
        m_heardSpeech = false;
    }

    // Ends the utterance without a result and begins the next one.
    void restartUtterance()
    {
        if (!m_decoder)
            return;
        if (m_utteranceOpen)
            m_decoder->endUtterance();
        beginUtterance();
    }

    void beginUtterance()
    {
        if (m_decoder->startUtterance()) {
            resetUtterance();
            return;
        }
        // The recogniser refuses a new utterance: report it once; the next start makes a new recogniser.
        m_utteranceOpen = false;
        m_text.clear();
        post(VoiceTransportEvent::error(QStringLiteral("recognition_failed")));
        m_decoder.reset();
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_audio.clear();
    }

    // Commits the latest partial text as it stands; what the recogniser returns when
    // restartUtterance() ends the utterance is not used. The event must take the text before the
    // restart clears it.
    void commitText()
    {
        if (m_session == 0 || m_text.isEmpty())
            return;
        post(VoiceTransportEvent::committed(m_text));
        restartUtterance();
    }

    void decode(const std::vector<qint16> &audio)
    {
        std::span<const qint16> fresh(audio);
        // The echo tail may span several blocks: with 4,800 samples to drop, a block of 2,000 goes
        // entirely and 2,800 remain.
        const auto dropped = std::min<qint64>(m_dropSamples, qint64(fresh.size()));
        fresh = fresh.subspan(std::size_t(dropped));
        m_dropSamples -= dropped;
        // Whole slices only, the rest waits for more audio: the same audio is always looked at in the same
        // places, however it was queued.
        m_carry.insert(m_carry.end(), fresh.begin(), fresh.end());
        // This span points into m_carry, so nothing called in the loop may change that vector.
        std::span<const qint16> rest(m_carry);
        const qint64 silence = samplesIn(m_timing.silence);
        while (rest.size() >= std::size_t(sliceSamples) && m_session != 0 && m_decoder && m_utteranceOpen) {
            const auto slice = rest.first(std::size_t(sliceSamples));
            rest = rest.subspan(slice.size());
            if (!m_decoder->process(slice)) {
                post(VoiceTransportEvent::error(QStringLiteral("recognition_failed")));
                restartUtterance();
                continue;
            }
            m_samplesSinceText += qint64(slice.size());
            const QString text = m_decoder->hypothesis().trimmed();
            // An empty hypothesis does not wipe the text already heard, which can still be
            // committed.
            if (!text.isEmpty() && text != m_text) {
                m_text = text;
                // The count restarts at the slice that changed the text: with 1,600 samples a
                // slice, the twelfth slice after it without a change reaches 19,200 and commits.
                m_samplesSinceText = 0;
                m_textAt = SteadyClock::now();
                post(VoiceTransportEvent::partial(text));
            }
            const bool speaking = m_decoder->inSpeech();
            // Only a change from speech to silence counts. Without m_heardSpeech, a quiet slice at
            // the beginning of a new utterance would end it at once.
            if (m_heardSpeech && !speaking) {
                // The recogniser ended the utterance: its final text is committed once, and the pause rule has
                // nothing left to commit.
                QString ended = m_decoder->endUtterance().trimmed();
                m_utteranceOpen = false;
                if (ended.isEmpty())
                    ended = m_text;
                if (!ended.isEmpty()) {
                    // A final text that differs is sent as a partial first, so the last partial
                    // matches what is committed.
                    if (ended != m_text)
                        post(VoiceTransportEvent::partial(ended));
                    post(VoiceTransportEvent::committed(ended));
                }
                beginUtterance();
                continue;
            }
            m_heardSpeech = m_heardSpeech || speaking;
            if (!m_text.isEmpty() && m_samplesSinceText >= silence)
                commitText();
        }
        // Keeps the undecoded tail: of 2,500 samples one slice of 1,600 goes and 900 wait.
        m_carry.erase(m_carry.begin(), m_carry.end() - qsizetype(rest.size()));
    }

    // Stays valid for the thread's whole life, because the owner's destructor joins it.
    LocalSpeechTransport *m_owner;
    SpeechDecoderFactory m_factory;
    Timing m_timing;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    std::vector<qint16> m_audio;
    SteadyClock::time_point m_lastAudioAt;
    bool m_running = false;
    bool m_muted = false;
    bool m_quit = false;

    // The decoding thread's own.
    std::unique_ptr<SpeechDecoder> m_decoder;
    quint64 m_session = 0;
    // True while a successful startUtterance() has not yet been matched by endUtterance().
    bool m_utteranceOpen = false;
    QString m_text;
    SteadyClock::time_point m_textAt;
    qint64 m_samplesSinceText = 0;
    std::vector<qint16> m_carry; // audio short of a whole slice, or left when the session ended
    qint64 m_dropSamples = 0;
    bool m_heardSpeech = false;

    std::thread m_thread; // last: starts once every field above exists
};

LocalSpeechTransport::LocalSpeechTransport(SpeechDecoderFactory factory, QObject *parent)
    : LocalSpeechTransport(std::move(factory), Timing{}, parent)
{
}

LocalSpeechTransport::LocalSpeechTransport(SpeechDecoderFactory factory, Timing timing, QObject *parent)
    : VoiceTransport(parent), m_worker(std::make_unique<Worker>(this, std::move(factory), timing))
{
}

LocalSpeechTransport::~LocalSpeechTransport()
{
    m_worker.reset(); // joins the thread before anything it posts to is gone
}

// Each call replaces the stream; later events go to the newest one only.
std::shared_ptr<VoiceEventStream> LocalSpeechTransport::events()
{
    m_stream = std::make_shared<VoiceEventStream>();
    return m_stream;
}

void LocalSpeechTransport::deliver(quint64 session, VoiceTransportEvent event)
{
    if (session == 0 || session != m_session || !m_stream)
        return;
    m_stream->push(std::move(event));
}

QCoro::Task<std::expected<void, VoiceTransportError>> LocalSpeechTransport::start(QString locale, QStringList hints)
{
    QPointer<LocalSpeechTransport> self(this);
    // Counting up from 1 gives each start its own number and leaves 0 to mean stopped.
    const quint64 session = ++m_sessions;
    m_session = session;
    // The recogniser's model is English; any English locale is heard with it.
    bool ok = locale.section(QLatin1Char('-'), 0, 0).compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
    // "en-GB" and "EN" pass; "de-DE" fails here without troubling the worker.
    if (ok) {
        CrossThreadReply<bool> started(this);
        m_worker->send(Worker::Start{session, std::move(hints), started});
        ok = co_await started;
        // The transport may be destroyed during the wait, so no member is touched before this
        // test.
        if (!self)
            co_return std::unexpected(VoiceTransportError::unavailable);
    }
    if (!ok) {
        // Delivered before m_session is cleared, since deliver() drops events of any session but
        // the current one.
        deliver(session, VoiceTransportEvent::error(QStringLiteral("recognition_unavailable")));
        // A stop() or another start() during the wait has already changed m_session, and that
        // value must stay.
        if (m_session == session)
            m_session = 0;
        co_return std::unexpected(VoiceTransportError::unavailable);
    }
    co_return {};
}

QCoro::Task<> LocalSpeechTransport::stop()
{
    QPointer<LocalSpeechTransport> self(this);
    // From here on nothing the recogniser still reports reaches the stream, and audio is no longer taken.
    m_session = 0;
    CrossThreadReply<bool> stopped(this);
    m_worker->send(Worker::Stop{stopped}, true);
    co_await stopped;
    if (!self)
        co_return;
    // Taking the stream out of the member means a second stop() finds none and does not end it
    // twice.
    if (const auto stream = std::exchange(m_stream, nullptr)) {
        stream->push(VoiceTransportEvent::vadEnd());
        stream->finish();
    }
}

void LocalSpeechTransport::append(const QByteArray &samples)
{
    m_worker->append(samples);
}

void LocalSpeechTransport::setMuted(bool muted)
{
    m_worker->setMuted(muted);
}

void LocalSpeechTransport::reportFailure(const QString &code)
{
    m_worker->send(Worker::Failure{code});
}

} // namespace quorvanta

#include "moc_LocalSpeechTransport.cpp"
