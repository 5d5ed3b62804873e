#pragma once

#include "voice/engines/OwnThread.h"
#include "voice/desktop/SpeechEngine.h"

class QTextToSpeech;

namespace quorvanta {

// Qt TextToSpeech: speech-dispatcher where the desktop runs it, else flite. The engine lives on a thread of its
// own and is made at the first text, so loading its voices never holds the UI thread. Only the end of the
// latest text is reported; a report of a text that was stopped or followed by another is dropped.
class QtSpeechEngine final : public SpeechEngine
{
    Q_OBJECT
public:
    using SpeechEngine::SpeechEngine;
    ~QtSpeechEngine() override;

    void say(const QString &text) override;
    void stop() override;

private:
    QTextToSpeech *engine(); // on the speech thread

    OwnThread m_speech{QStringLiteral("voice speech")};
    quint64 m_latest = 0; // counts texts and stops; UI thread

    // The speech thread's own.
    QTextToSpeech *m_engine = nullptr;
    quint64 m_speakingText = 0; // the text the engine says, 0 when none
    bool m_heardSpeaking = false;
};

} // namespace quorvanta
