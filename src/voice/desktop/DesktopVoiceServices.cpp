#include "voice/desktop/DesktopVoiceServices.h"

#include "voice/desktop/MicrophoneCapture.h"
#include "voice/desktop/SystemVoicePermissions.h"
#include "voice/desktop/TextToSpeechSpeaker.h"
#include "voice/desktop/VoiceEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

namespace quorvanta {

namespace {

// The default input of the module's engines once they are there; before that (or without them) there is none.
class ModuleAudioInput final : public AudioInput
{
public:
    explicit ModuleAudioInput(std::shared_ptr<VoiceEngineModule> module) : m_module(std::move(module))
    {
        connect(m_module.get(), &VoiceEngineModule::loaded, this, [this] {
            const std::shared_ptr<AudioInput> input = m_module->input();
            connect(input.get(), &AudioInput::inputsChanged, this, &AudioInput::inputsChanged);
            connect(input.get(), &AudioInput::failed, this, &AudioInput::failed);
        });
    }

    bool hasInput() override
    {
        const auto input = m_module->input();
        return input && input->hasInput();
    }
    void open(Deliver deliver) override
    {
        if (const auto input = m_module->input())
            input->open(std::move(deliver));
    }
    void close() override
    {
        if (const auto input = m_module->input())
            input->close();
    }
    QCoro::Task<bool> probe() override
    {
        const std::shared_ptr<VoiceEngineModule> module = m_module;
        if (!co_await module->ready())
            co_return false;
        const std::shared_ptr<AudioInput> input = module->input();
        co_return co_await input->probe();
    }

private:
    std::shared_ptr<VoiceEngineModule> m_module;
};

// The module's speech engine once it is there; a text said without one ends at once.
class ModuleSpeechEngine final : public SpeechEngine
{
public:
    explicit ModuleSpeechEngine(std::shared_ptr<VoiceEngineModule> module) : m_module(std::move(module))
    {
        connect(m_module.get(), &VoiceEngineModule::loaded, this, [this] {
            connect(m_module->engine().get(), &SpeechEngine::finished, this, &SpeechEngine::finished);
        });
    }

    void say(const QString &text) override
    {
        if (const auto engine = m_module->engine()) {
            engine->say(text);
            return;
        }
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(); });
    }
    void stop() override
    {
        if (const auto engine = m_module->engine())
            engine->stop();
    }

private:
    std::shared_ptr<VoiceEngineModule> m_module;
};

// Waits for the module before the microphone is asked for. Without its engines voice mode can neither hear nor
// speak: there is no device to ask about, and the session goes on to find no recognition, as it does when the
// recogniser's model is missing.
class ModulePermissions final : public VoicePermissionRequesting
{
public:
    ModulePermissions(std::shared_ptr<VoiceEngineModule> module, std::shared_ptr<AudioInput> input)
        : m_module(std::move(module)), m_system(std::move(input))
    {
    }

    QCoro::Task<bool> requestMicrophone() override
    {
        const std::shared_ptr<VoiceEngineModule> module = m_module;
        m_engines = co_await module->ready();
        if (!m_engines)
            co_return true;
        co_return co_await m_system.requestMicrophone();
    }
    bool microphoneDenied() const override { return m_engines && m_system.microphoneDenied(); }
    bool microphoneMissing() const override { return m_engines && m_system.microphoneMissing(); }

private:
    std::shared_ptr<VoiceEngineModule> m_module;
    SystemVoicePermissions m_system;
    bool m_engines = false;
};

} // namespace

QString desktopVoiceModulePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(QUORVANTA_VOICE_MODULE));
}

VoiceSessionController::Services desktopVoiceServices()
{
    return desktopVoiceServicesFrom(desktopVoiceModulePath());
}

VoiceSessionController::Services desktopVoiceServicesFrom(const QString &modulePath)
{
    auto module = std::make_shared<VoiceEngineModule>(modulePath);
    auto input = std::make_shared<ModuleAudioInput>(module);
    VoiceSessionController::Services services = desktopVoiceServices(
        DesktopVoiceParts{input, module->decoderFactory(), std::make_shared<ModuleSpeechEngine>(module), {}});
    services.permissions = std::make_shared<ModulePermissions>(module, input);
    return services;
}

VoiceSessionController::Services desktopVoiceServices(DesktopVoiceParts parts)
{
    auto transport = std::make_shared<LocalSpeechTransport>(std::move(parts.decoder), parts.timing);
    auto capture = std::make_shared<MicrophoneCapture>(parts.input);
    auto speaker = std::make_shared<TextToSpeechSpeaker>(std::move(parts.engine));

    // Recognition does not listen while an answer is spoken, so the loudspeaker's words never come back as a
    // turn. A microphone lost for good is the session's microphone failure, never a silently deaf session.
    QObject::connect(speaker.get(), &TextToSpeechSpeaker::speakingChanged, transport.get(),
                     &LocalSpeechTransport::setMuted);
    QObject::connect(capture.get(), &MicrophoneCapture::inputLost, transport.get(),
                     [t = transport.get(), in = std::weak_ptr<AudioInput>(parts.input)] {
                         const auto input = in.lock();
                         t->reportFailure(input && input->hasInput() ? QStringLiteral("speech_authorization_denied")
                                                                     : QStringLiteral("microphone_missing"));
                     });

    VoiceSessionController::Services services;
    services.transport = transport;
    services.permissions = std::make_shared<SystemVoicePermissions>(parts.input);
    services.capture = capture;
    services.speaker = speaker;
    return services;
}

} // namespace quorvanta
