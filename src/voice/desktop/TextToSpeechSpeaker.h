#pragma once

#include "voice/VoiceServices.h"
#include "voice/desktop/SpeechEngine.h"

#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

namespace quorvanta {

// Speaks answers one after another through a speech engine. Its own queue holds the texts waiting; stopNow()
// empties it and silences the engine at once. A watchdog ends an utterance the engine never reports as
// finished, so voice mode never waits for a silent engine. speakingChanged() frames each stretch of speech,
// for recognition to stop listening meanwhile.
class TextToSpeechSpeaker final : public VoiceSpeaker
{
    Q_OBJECT
public:
    struct Timing
    {
        // An utterance is given up after base + perCharacter × its length: far more than any engine needs.
        std::chrono::milliseconds base{5'000};
        std::chrono::milliseconds perCharacter{150};
    };

    explicit TextToSpeechSpeaker(std::shared_ptr<SpeechEngine> engine, QObject *parent = nullptr);
    TextToSpeechSpeaker(std::shared_ptr<SpeechEngine> engine, Timing timing, QObject *parent = nullptr);
    ~TextToSpeechSpeaker() override;

    void speak(const QString &text) override;
    void stopNow() override;

    bool isSpeaking() const { return m_speaking; }
    qsizetype waiting() const { return m_queue.size(); }

Q_SIGNALS:
    void speakingChanged(bool speaking);

private:
    void sayNext();
    void finishCurrent(bool silenceEngine);

    std::shared_ptr<SpeechEngine> m_engine;
    Timing m_timing;
    QStringList m_queue;
    QTimer m_watchdog;
    quint64 m_utterance = 0; // counts texts handed to the engine
    bool m_speaking = false;
};

} // namespace quorvanta
