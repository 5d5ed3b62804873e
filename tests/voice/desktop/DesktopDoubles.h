#pragma once

#include "support/Eventually.h"

#include <voice/VoiceTransport.h>
#include <voice/desktop/AudioInput.h>
#include <voice/desktop/SpeechDecoder.h>
#include <voice/desktop/SpeechEngine.h>

#include <QByteArray>
#include <QList>
#include <QTest>

#include <memory>
#include <mutex>

namespace quorvanta::testing {

constexpr int samplesPerMs = 16;

// Silence of the given length, 16 kHz mono 16-bit.
inline QByteArray silence(int ms)
{
    return QByteArray(ms * samplesPerMs * 2, '\0');
}

// What a scripted recogniser was asked, shared with the test across the decoding thread.
struct DecoderLog
{
    mutable std::mutex mutex;
    int made = 0;
    int starts = 0;
    int ends = 0;
    qint64 processed = 0;
    QStringList favoured;

    int startCount() const { std::lock_guard lock(mutex); return starts; }
    qint64 processedSamples() const { std::lock_guard lock(mutex); return processed; }
};

// A recogniser that hears what its script says. Each step, once that many samples have been decoded in all,
// adds its words to the utterance's text and sets whether speech is heard. A fresh utterance starts empty,
// so an utterance that is never restarted keeps every word heard since the first.
class ScriptedDecoder final : public SpeechDecoder
{
public:
    struct Step
    {
        qint64 atMs;
        QString words;
        bool speech = true;
    };

    ScriptedDecoder(QList<Step> steps, std::shared_ptr<DecoderLog> log) : m_steps(std::move(steps)), m_log(std::move(log)) {}

    qint64 failProcessAtMs = -1; // process() fails once the first time it passes this point
    bool failStart = false;

    void favour(const QStringList &phrases) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->favoured += phrases;
    }
    bool startUtterance() override
    {
        std::lock_guard lock(m_log->mutex);
        ++m_log->starts;
        m_text.clear();
        return !failStart;
    }
    bool process(std::span<const qint16> samples) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->processed += qint64(samples.size());
        if (failProcessAtMs >= 0 && m_log->processed >= failProcessAtMs * samplesPerMs) {
            failProcessAtMs = -1;
            return false;
        }
        while (m_next < m_steps.size() && m_steps[m_next].atMs * samplesPerMs <= m_log->processed) {
            const Step &step = m_steps[m_next++];
            if (!step.words.isEmpty())
                m_text += (m_text.isEmpty() ? QString() : QStringLiteral(" ")) + step.words;
            m_speech = step.speech;
        }
        return true;
    }
    QString hypothesis() override { return m_text; }
    bool inSpeech() override { return m_speech; }
    QString endUtterance() override
    {
        std::lock_guard lock(m_log->mutex);
        ++m_log->ends;
        return m_text;
    }

private:
    QList<Step> m_steps;
    std::shared_ptr<DecoderLog> m_log;
    qsizetype m_next = 0;
    QString m_text;
    bool m_speech = false;
};

// A factory of scripted recognisers; with no steps given it makes none (a missing model).
inline SpeechDecoderFactory scriptedFactory(std::shared_ptr<DecoderLog> log, std::optional<QList<ScriptedDecoder::Step>> steps,
                                            std::function<void(ScriptedDecoder &)> adjust = {})
{
    return [log, steps, adjust]() -> std::unique_ptr<SpeechDecoder> {
        {
            std::lock_guard lock(log->mutex);
            ++log->made;
        }
        if (!steps)
            return nullptr;
        auto decoder = std::make_unique<ScriptedDecoder>(*steps, log);
        if (adjust)
            adjust(*decoder);
        return decoder;
    };
}

// Reads a transport's event stream until it ends.
struct EventLog
{
    std::shared_ptr<VoiceEventStream> stream;
    QList<VoiceTransportEvent> events;
    bool ended = false;

    // Ends the reading of a stream that the transport no longer serves.
    void close()
    {
        stream->finish();
        (void)QTest::qWaitFor([this] { return ended; }, quorvanta::test::kHungAfterMs);
    }

    QList<VoiceTransportEvent> of(VoiceTransportEvent::Kind kind) const
    {
        QList<VoiceTransportEvent> found;
        for (const auto &e : events)
            if (e.kind == kind)
                found << e;
        return found;
    }
};

inline QCoro::Task<> readEvents(std::shared_ptr<VoiceEventStream> stream, std::shared_ptr<EventLog> log)
{
    while (auto event = co_await stream->next())
        log->events.append(*event);
    log->ended = true;
}

inline std::shared_ptr<EventLog> follow(std::shared_ptr<VoiceEventStream> stream)
{
    auto log = std::make_shared<EventLog>();
    log->stream = stream;
    [[maybe_unused]] auto reading = readEvents(std::move(stream), log);
    return log;
}

// A sound system's input held in memory: the test plays audio into what the capture opened.
class FakeAudioInput final : public AudioInput
{
    Q_OBJECT
public:
    bool present = true;
    bool allowed = true;
    int opens = 0;
    int closes = 0;
    int probes = 0;

    bool hasInput() override { return present; }
    void open(Deliver deliver) override
    {
        ++opens;
        std::lock_guard lock(m_mutex);
        m_deliver = std::move(deliver);
    }
    void close() override
    {
        ++closes;
        std::lock_guard lock(m_mutex);
        m_deliver = nullptr;
    }
    QCoro::Task<bool> probe() override
    {
        ++probes;
        co_return allowed;
    }

    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return bool(m_deliver);
    }
    // Plays a block into the open input, as the audio thread would (any thread).
    void play(const QAudioFormat &format, const QByteArray &data)
    {
        Deliver deliver;
        {
            std::lock_guard lock(m_mutex);
            deliver = m_deliver;
        }
        if (deliver)
            deliver(format, data);
    }
    void changeDevices() { Q_EMIT inputsChanged(); }
    void breakDown() { Q_EMIT failed(); }

private:
    mutable std::mutex m_mutex;
    Deliver m_deliver;
};

// A speech engine that reports the end of a text only when told, or never.
class FakeSpeechEngine final : public SpeechEngine
{
    Q_OBJECT
public:
    QStringList said;
    int stops = 0;
    bool finishAtOnce = false; // reports the end from inside say(), as some engines do

    void say(const QString &text) override
    {
        said << text;
        if (finishAtOnce)
            Q_EMIT finished();
    }
    void stop() override { ++stops; }
    void finish() { Q_EMIT finished(); }
};

inline QAudioFormat audioFormat(int rate, int channels, QAudioFormat::SampleFormat sample)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sample);
    return format;
}

} // namespace quorvanta::testing
