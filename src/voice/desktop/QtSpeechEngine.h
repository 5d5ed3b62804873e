#pragma once

#include "voice/desktop/SpeechEngine.h"

class QTextToSpeech;

namespace quorvanta {

// Qt TextToSpeech: speech-dispatcher where the desktop runs it, else flite. The engine is made at the first
// text, not before.
class QtSpeechEngine final : public SpeechEngine
{
    Q_OBJECT
public:
    using SpeechEngine::SpeechEngine;

    void say(const QString &text) override;
    void stop() override;

private:
    QTextToSpeech *engine();

    QTextToSpeech *m_engine = nullptr;
    bool m_speaking = false;
};

} // namespace quorvanta
