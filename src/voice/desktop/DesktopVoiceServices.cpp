#include "voice/desktop/DesktopVoiceServices.h"

#include "voice/desktop/MicrophoneCapture.h"
#include "voice/desktop/SystemVoicePermissions.h"
#include "voice/desktop/TextToSpeechSpeaker.h"
#include "voice/desktop/VoiceEngineEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

namespace quorvanta {

namespace {

Q_LOGGING_CATEGORY(voiceModuleLog, "quorvanta.voice.module")

// Without its engines voice mode can neither hear nor speak: there is no device to ask about, and the session
// goes on to find no recognition.
class EnginelessPermissions final : public VoicePermissionRequesting
{
public:
    QCoro::Task<bool> requestMicrophone() override { co_return true; }
    bool microphoneDenied() const override { return false; }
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
    QLibrary module(modulePath);
    // The engines it makes outlive this object, and its code runs as long as they do.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    DesktopVoiceParts parts;
    const auto entry = reinterpret_cast<VoiceEngineEntry>(module.resolve(voiceEngineEntryName));
    if (!entry) {
        qCWarning(voiceModuleLog).noquote()
            << "voice mode has no engines:"
            << (module.isLoaded() ? modulePath + QStringLiteral(" has no ") + QLatin1String(voiceEngineEntryName)
                                  : module.errorString());
    } else if (!entry(voiceEngineEntryVersion, &parts) || !parts.input || !parts.decoder || !parts.engine) {
        qCWarning(voiceModuleLog).noquote() << "voice mode has no engines:" << modulePath
                                            << "was built for another version";
    } else {
        return desktopVoiceServices(std::move(parts));
    }
    VoiceSessionController::Services services;
    services.permissions = std::make_shared<EnginelessPermissions>();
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
