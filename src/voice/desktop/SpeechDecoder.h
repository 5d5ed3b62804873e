#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

namespace quorvanta {

// A speech recogniser fed 16 kHz mono signed 16-bit samples, one utterance at a time. Used from one thread at
// a time (the transport's decoding thread).
class SpeechDecoder
{
public:
    virtual ~SpeechDecoder() = default;

    // Makes the recogniser expect these words or phrases (symbols such as TCS) where it can.
    virtual void favour(const QStringList &phrases) = 0;
    // Begins a new utterance; false when the recogniser refuses.
    virtual bool startUtterance() = 0;
    // Decodes more audio of the current utterance; false on a decoding failure.
    virtual bool process(std::span<const qint16> samples) = 0;
    // The best text so far for the current utterance.
    virtual QString hypothesis() = 0;
    // Whether the recogniser hears speech in the latest audio.
    virtual bool inSpeech() = 0;
    // Ends the current utterance and returns its final text.
    virtual QString endUtterance() = 0;
};

// Makes a recogniser, or none when its model is missing or it fails to start. Called on the decoding thread.
using SpeechDecoderFactory = std::function<std::unique_ptr<SpeechDecoder>()>;

} // namespace quorvanta
