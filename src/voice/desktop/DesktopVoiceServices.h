#pragma once

#include "voice/VoiceSessionController.h"

namespace quorvanta {

// The desktop's voice services: speech recognition on this computer, the default microphone, its permission
// check and spoken answers. The bridge, clock and version are left for the application state to fill.
// Nothing opens a device or loads a model until voice mode opens.
VoiceSessionController::Services desktopVoiceServices();

} // namespace quorvanta
