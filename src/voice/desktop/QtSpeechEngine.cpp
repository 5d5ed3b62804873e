/*
 * Creates a Qt text-to-speech engine on first use and turns its state changes into finished(),
 * using m_speaking to tell the end of a text from other returns to Ready.
 */
#include "voice/desktop/QtSpeechEngine.h"

#include <QTextToSpeech>

namespace quorvanta {

QTextToSpeech *QtSpeechEngine::engine()
{
    if (m_engine)
        return m_engine;
    const QStringList engines = QTextToSpeech::availableEngines();
    for (const QString &name : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
        if (!engines.contains(name))
            continue;
        auto *candidate = new QTextToSpeech(name, this);
        if (candidate->state() != QTextToSpeech::Error) {
            m_engine = candidate;
            break;
        }
        delete candidate;
    }
    if (!m_engine)
        m_engine = new QTextToSpeech(this); // whatever the system has; a failing one reports Error
    connect(m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        // Ready counts as an end only after Speaking; stop() clears the flag first, so a Ready
        // that follows it is not reported.
        if (state == QTextToSpeech::Speaking) {
            m_speaking = true;
        } else if (state == QTextToSpeech::Error || (state == QTextToSpeech::Ready && m_speaking)) {
            m_speaking = false;
            Q_EMIT finished();
        }
    });
    return m_engine;
}

void QtSpeechEngine::say(const QString &text)
{
    QTextToSpeech *tts = engine();
    m_speaking = false;
    // An engine already in Error may not change state again, so the failure is reported here.
    if (tts->state() == QTextToSpeech::Error) {
        Q_EMIT finished();
        return;
    }
    tts->say(text);
}

void QtSpeechEngine::stop()
{
    m_speaking = false;
    if (m_engine)
        m_engine->stop();
}

} // namespace quorvanta
