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
// Nothing opens a device or loads a model until voice mode opens.
VoiceSessionController::Services desktopVoiceServices();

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

} // namespace quorvanta
