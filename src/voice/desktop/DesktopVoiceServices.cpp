#include "voice/desktop/DesktopVoiceServices.h"

#include "voice/desktop/MicrophoneCapture.h"
#include "voice/desktop/PocketsphinxDecoder.h"
#include "voice/desktop/QtAudioInput.h"
#include "voice/desktop/QtSpeechEngine.h"
#include "voice/desktop/SystemVoicePermissions.h"
#include "voice/desktop/TextToSpeechSpeaker.h"

namespace quorvanta {

VoiceSessionController::Services desktopVoiceServices()
{
    return desktopVoiceServices(DesktopVoiceParts{std::make_shared<QtAudioInput>(), PocketsphinxDecoder::factory(),
                                                  std::make_shared<QtSpeechEngine>(), {}});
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
