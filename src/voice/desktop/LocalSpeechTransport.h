#pragma once

#include "voice/VoiceTransport.h"
#include "voice/desktop/SpeechDecoder.h"

#include <chrono>
#include <memory>

namespace quorvanta {

// Speech recognition on this computer. Captured audio is queued by append() and decoded on a thread of the
// transport's own, never on the UI thread. The transport reports the text as it grows, commits an utterance
// when the recogniser ends it or after a pause without new text, and then starts a fresh utterance, so every
// committed text holds only its own words. A missing model or a recogniser that fails to start makes start()
// fail as unavailable.
class LocalSpeechTransport final : public VoiceTransport
{
    Q_OBJECT
public:
    static constexpr int sampleRate = 16'000;

    struct Timing
    {
        // Without new text for this long an utterance is committed. Measured in audio, and on the wall clock
        // once no audio comes any more.
        std::chrono::milliseconds silence{1'200};
        // After the answer has been spoken, this much audio is still dropped: the loudspeaker's last words.
        std::chrono::milliseconds echoTail{300};
    };

    explicit LocalSpeechTransport(SpeechDecoderFactory factory, QObject *parent = nullptr);
    LocalSpeechTransport(SpeechDecoderFactory factory, Timing timing, QObject *parent = nullptr);
    ~LocalSpeechTransport() override;

    QCoro::Task<std::expected<void, VoiceTransportError>> start(QString locale, QStringList hints) override;
    QCoro::Task<> stop() override;
    std::shared_ptr<VoiceEventStream> events() override;

    bool takesAudio() const override { return true; }
    void append(const QByteArray &samples) override;

    // While muted (an answer is spoken) audio is dropped and the words heard so far are forgotten.
    void setMuted(bool muted);
    // The audio that feeds recognition failed (the microphone was lost): reported as an error event with
    // this code while a session runs.
    void reportFailure(const QString &code);

private:
    class Worker;
    void deliver(quint64 session, VoiceTransportEvent event);

    std::unique_ptr<Worker> m_worker;
    std::shared_ptr<VoiceEventStream> m_stream;
    quint64 m_sessions = 0;
    quint64 m_session = 0; // the running session, 0 while stopped
};

} // namespace quorvanta
