#pragma once

#include "voice/desktop/DesktopVoiceServices.h"

namespace quorvanta {

// The voice module's one exported function, by name: it fills the input, the recogniser and the speech engine
// of the parts and returns true, or returns false for a version it was not built for.
inline constexpr char voiceEngineEntryName[] = "quorvanta_voice_engines";
// Grows whenever DesktopVoiceParts or the engines' interfaces change: a module left from another build is
// refused rather than used with another layout.
inline constexpr int voiceEngineEntryVersion = 1;
using VoiceEngineEntry = bool (*)(int version, DesktopVoiceParts *parts);

} // namespace quorvanta
