#pragma once

#include "voice/desktop/AudioInput.h"
#include "voice/desktop/SpeechDecoder.h"
#include "voice/desktop/SpeechEngine.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvanta {

// The voice module (quorvanta-voice.so) and the engines it makes. Loading starts on a worker thread as soon as
// the object is made, so the UI thread never waits for the libraries to be mapped; ready() awaits it and makes
// the engines on the UI thread. A module that is missing, fails to load or was built for other parts is
// logged, and ready() then answers false.
class VoiceEngineModule final : public QObject
{
    Q_OBJECT
public:
    explicit VoiceEngineModule(const QString &path, QObject *parent = nullptr);
    ~VoiceEngineModule() override;

    // Awaits the load; true once the engines are made. Main thread; any number of callers.
    QCoro::Task<bool> ready();

    // The engines, none until ready() has answered true.
    std::shared_ptr<AudioInput> input() const { return m_input; }
    std::shared_ptr<SpeechEngine> engine() const { return m_engine; }
    // For the decoding thread: the module's recogniser, none until the engines are made.
    SpeechDecoderFactory decoderFactory() const;

Q_SIGNALS:
    // The engines were made (main thread).
    void loaded();

private:
    struct Recogniser;

    QString m_path;
    QFuture<QFunctionPointer> m_loading; // the module's entry point, or none
    bool m_settled = false;
    std::shared_ptr<AudioInput> m_input;
    std::shared_ptr<SpeechEngine> m_engine;
    std::shared_ptr<Recogniser> m_recogniser;
};

} // namespace quorvanta
