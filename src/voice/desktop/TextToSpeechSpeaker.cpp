#include "voice/desktop/TextToSpeechSpeaker.h"

namespace quorvanta {

TextToSpeechSpeaker::TextToSpeechSpeaker(std::shared_ptr<SpeechEngine> engine, QObject *parent)
    : TextToSpeechSpeaker(std::move(engine), Timing{}, parent)
{
}

TextToSpeechSpeaker::TextToSpeechSpeaker(std::shared_ptr<SpeechEngine> engine, Timing timing, QObject *parent)
    : VoiceSpeaker(parent), m_engine(std::move(engine)), m_timing(timing)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { finishCurrent(true); });
    // The engine may report inside say() or late, after a stop: the report is taken from the event loop, and
    // only for the utterance it belongs to.
    connect(m_engine.get(), &SpeechEngine::finished, this, [this] {
        QMetaObject::invokeMethod(this, [this, utterance = m_utterance] {
            if (utterance == m_utterance)
                finishCurrent(false);
        }, Qt::QueuedConnection);
    });
}

TextToSpeechSpeaker::~TextToSpeechSpeaker()
{
    m_queue.clear();
    if (m_speaking)
        m_engine->stop();
}

void TextToSpeechSpeaker::speak(const QString &text)
{
    const QString said = text.trimmed();
    if (said.isEmpty())
        return;
    m_queue.append(said);
    if (!m_speaking) {
        m_speaking = true;
        Q_EMIT speakingChanged(true);
        sayNext();
    }
}

void TextToSpeechSpeaker::stopNow()
{
    m_queue.clear();
    if (m_speaking)
        finishCurrent(true);
}

void TextToSpeechSpeaker::sayNext()
{
    const QString text = m_queue.takeFirst();
    ++m_utterance;
    m_watchdog.start(m_timing.base + m_timing.perCharacter * text.size());
    m_engine->say(text);
}

void TextToSpeechSpeaker::finishCurrent(bool silenceEngine)
{
    if (!m_speaking)
        return;
    m_watchdog.stop();
    ++m_utterance; // a late report of this utterance finds a newer number
    if (silenceEngine)
        m_engine->stop();
    if (m_queue.isEmpty()) {
        m_speaking = false;
        Q_EMIT speakingChanged(false);
        Q_EMIT utteranceEnded();
        return;
    }
    Q_EMIT utteranceEnded();
    // A receiver may have stopped everything, or already started the next text.
    if (m_speaking && !m_queue.isEmpty() && !m_watchdog.isActive())
        sayNext();
}

} // namespace quorvanta

#include "moc_TextToSpeechSpeaker.cpp"
#include "moc_SpeechEngine.cpp"
