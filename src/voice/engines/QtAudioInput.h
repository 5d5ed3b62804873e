#pragma once

#include "voice/desktop/AudioInput.h"
#include "voice/engines/OwnThread.h"

class QMediaDevices;

namespace quorvanta {

// The default input through Qt Multimedia. The source lives on a thread of its own, so audio never waits for
// the UI thread. It asks for 16 kHz mono 16-bit audio and takes the device's preferred format when the device
// refuses that. Nothing touches the sound system before the first call.
class QtAudioInput final : public AudioInput
{
    Q_OBJECT
public:
    explicit QtAudioInput(QObject *parent = nullptr);
    ~QtAudioInput() override;

    bool hasInput() override;
    void open(Deliver deliver) override;
    void close() override;
    QCoro::Task<bool> probe() override;

private:
    class Stream;

    QMediaDevices *m_devices = nullptr;
    OwnThread m_audio{QStringLiteral("voice audio")};
    Stream *m_stream = nullptr; // lives on the audio thread; touched only there
};

} // namespace quorvanta
