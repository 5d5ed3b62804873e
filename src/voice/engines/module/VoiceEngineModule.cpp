// The voice module's entry: the application loads quorvanta-voice.so when voice mode first opens and asks it
// for the engines. Everything else in the module stays hidden.

#include "voice/desktop/VoiceEngineEntry.h"
#include "voice/engines/PocketsphinxDecoder.h"
#include "voice/engines/QtAudioInput.h"
#include "voice/engines/QtSpeechEngine.h"

extern "C" __attribute__((visibility("default"))) bool quorvanta_voice_engines(int version,
                                                                              quorvanta::DesktopVoiceParts *parts)
{
    if (version != quorvanta::voiceEngineEntryVersion || !parts)
        return false;
    parts->input = std::make_shared<quorvanta::QtAudioInput>();
    parts->decoder = quorvanta::PocketsphinxDecoder::factory();
    parts->engine = std::make_shared<quorvanta::QtSpeechEngine>();
    return true;
}

// The interfaces' meta-objects: the module's own copies, as it links none of the desktop services.
#include "moc_AudioInput.cpp"
#include "moc_SpeechEngine.cpp"
