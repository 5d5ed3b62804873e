/*
 * Speaks texts through Qt TextToSpeech on a dedicated thread and reports the end of the newest
 * one. say() and stop() each raise a counter on the UI thread and queue the work; the speech
 * thread remembers the number of the text it is saying. When that text ends, its number travels
 * back and is compared with the counter, so finished() is emitted just for a text nothing has
 * superseded.
 */
#include "voice/engines/QtSpeechEngine.h"

#include <QTextToSpeech>

namespace quorvanta {

QtSpeechEngine::~QtSpeechEngine()
{
    m_speech.runAndWait([this] {
        if (m_engine)
            m_engine->stop();
        delete std::exchange(m_engine, nullptr);
    });
}

QTextToSpeech *QtSpeechEngine::engine()
{
    if (m_engine)
        return m_engine;
    const QStringList engines = QTextToSpeech::availableEngines();
    // The order of the names is the order of preference. A candidate that starts in Error is
    // deleted and the next one tried.
    for (const QString &name : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
        if (!engines.contains(name))
            continue;
        auto *candidate = new QTextToSpeech(name);
        if (candidate->state() != QTextToSpeech::Error) {
            m_engine = candidate;
            break;
        }
        delete candidate;
    }
    if (!m_engine)
        m_engine = new QTextToSpeech; // whatever the system has; a failing one reports Error
    QObject::connect(m_engine, &QTextToSpeech::stateChanged, m_engine, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking) {
            m_heardSpeaking = true;
            return;
        }
        // Ready counts as the end only after Speaking was seen; a Ready that comes before the text
        // has begun would otherwise finish it early.
        if (state == QTextToSpeech::Error || (state == QTextToSpeech::Ready && m_heardSpeaking)) {
            const quint64 text = std::exchange(m_speakingText, 0);
            m_heardSpeaking = false;
            QMetaObject::invokeMethod(this, [this, text] {
                // Compared on the UI thread, where the counter lives. If text 1 ends but stop()
                // has already raised the counter to 2, the queued report carrying 1 is dropped.
                if (text != 0 && text == m_latest)
                    Q_EMIT finished();
            }, Qt::QueuedConnection);
        }
    });
    return m_engine;
}

void QtSpeechEngine::say(const QString &text)
{
    const quint64 id = ++m_latest;
    m_speech.post([this, text, id] {
        QTextToSpeech *tts = engine();
        m_speakingText = id;
        m_heardSpeaking = false;
        // An engine already in Error may send no further state change, so the end is reported here
        // and the caller is not left waiting.
        if (tts->state() == QTextToSpeech::Error) {
            m_speakingText = 0;
            QMetaObject::invokeMethod(this, [this, id] {
                if (id == m_latest)
                    Q_EMIT finished();
            }, Qt::QueuedConnection);
            return;
        }
        tts->say(text);
    });
}

void QtSpeechEngine::stop()
{
    // Raised even when no thread was started, and before the work is queued, so reports already on
    // their way no longer match.
    ++m_latest;
    if (!m_speech.started())
        return;
    m_speech.post([this] {
        m_speakingText = 0;
        m_heardSpeaking = false;
        if (m_engine)
            m_engine->stop();
    });
}

} // namespace quorvanta

#include "moc_QtSpeechEngine.cpp"
