#include "voice/desktop/DesktopVoiceServices.h"

#include "voice/desktop/LocalSpeechTransport.h"
#include "voice/desktop/MicrophoneCapture.h"
#include "voice/desktop/PocketsphinxDecoder.h"
#include "voice/desktop/QtAudioInput.h"
#include "voice/desktop/QtSpeechEngine.h"
#include "voice/desktop/SystemVoicePermissions.h"
#include "voice/desktop/TextToSpeechSpeaker.h"

namespace quorvanta {

VoiceSessionController::Services desktopVoiceServices()
{
    auto input = std::make_shared<QtAudioInput>();
    auto transport = std::make_shared<LocalSpeechTransport>(PocketsphinxDecoder::factory());
    auto capture = std::make_shared<MicrophoneCapture>(input);
    auto speaker = std::make_shared<TextToSpeechSpeaker>(std::make_shared<QtSpeechEngine>());

    // Recognition does not listen while an answer is spoken, so the loudspeaker's words never come back as a
    // turn. A microphone lost for good is the session's microphone failure, never a silently deaf session.
    QObject::connect(speaker.get(), &TextToSpeechSpeaker::speakingChanged, transport.get(),
                     &LocalSpeechTransport::setMuted);
    QObject::connect(capture.get(), &MicrophoneCapture::inputLost, transport.get(),
                     [t = transport.get()] { t->reportFailure(QStringLiteral("speech_authorization_denied")); });

    VoiceSessionController::Services services;
    services.transport = transport;
    services.permissions = std::make_shared<SystemVoicePermissions>(input);
    services.capture = capture;
    services.speaker = speaker;
    return services;
}

} // namespace quorvanta
