#pragma once

#include "voice/VoiceSessionController.h"
#include "voice/desktop/AudioInput.h"
#include "voice/desktop/LocalSpeechTransport.h"
#include "voice/desktop/SpeechDecoder.h"
#include "voice/desktop/SpeechEngine.h"

#include <memory>

namespace quorvanta {

// The desktop's voice services: speech recognition on this computer, the default microphone, its permission
// check and spoken answers. The bridge, clock and version are left for the application state to fill.
// The engines come from the voice module beside the program (desktopVoiceModulePath()): this call starts
// loading it on a worker thread (the application calls it when voice mode first opens), and the microphone's
// permission check awaits it. Nothing opens a device or loads a model before voice mode opens.
VoiceSessionController::Services desktopVoiceServices();

// bin/../lib/quorvanta/quorvanta-voice.so from the running program's folder.
QString desktopVoiceModulePath();

// What the desktop's voice services are made of; tests give doubles.
struct DesktopVoiceParts
{
    std::shared_ptr<AudioInput> input;
    SpeechDecoderFactory decoder;
    std::shared_ptr<SpeechEngine> engine;
    LocalSpeechTransport::Timing timing;
};

// The same services made of the given parts, joined the same way.
VoiceSessionController::Services desktopVoiceServices(DesktopVoiceParts parts);

// The services with the engines of the module at `modulePath` (VoiceEngineModule). A module that is missing,
// fails to load or was built for other parts is logged, and voice mode then says that recognition is
// unavailable, as it does when the recogniser's model is missing: nothing records and nothing crashes.
VoiceSessionController::Services desktopVoiceServicesFrom(const QString &modulePath);

} // namespace quorvanta
