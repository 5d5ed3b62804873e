#pragma once

#include "voice/VoiceServices.h"
#include "voice/desktop/AudioInput.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace quorvanta {

// Captures the default input and hands 16 kHz mono 16-bit audio to the sink on the audio thread. A change of
// the input devices or an input that stops with an error opens the default input again; when that fails too,
// inputLost() tells the session, which would otherwise go on deaf. start() and stop() are called on the UI
// thread.
class MicrophoneCapture final : public QObject, public VoiceAudioCapture
{
    Q_OBJECT
public:
    explicit MicrophoneCapture(std::shared_ptr<AudioInput> input, QObject *parent = nullptr);
    ~MicrophoneCapture() override;

    std::expected<void, VoiceCaptureError> start(Sink sink) override;
    void stop() override;
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // The input is gone or refuses to record, and opening it again failed.
    void inputLost();

private:
    struct Tap;
    void openInput();
    void handleConfigurationChange();
    void handleFailure();

    std::shared_ptr<AudioInput> m_input;
    std::shared_ptr<Tap> m_tap;
    bool m_running = false;
    QMetaObject::Connection m_changes;
    QMetaObject::Connection m_failures;
};

} // namespace quorvanta
