#pragma once

#include "voice/desktop/AudioInput.h"

class QMediaDevices;
class QThread;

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
    QObject *audioContext();

    QMediaDevices *m_devices = nullptr;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on m_thread
    Stream *m_stream = nullptr;    // lives on m_thread; touched only there
};

} // namespace quorvanta
