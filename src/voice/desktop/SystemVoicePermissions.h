#pragma once

#include "voice/VoiceServices.h"
#include "voice/desktop/AudioInput.h"

#include <memory>

namespace quorvanta {

// Linux asks no one for the microphone: recording is allowed when an input exists and opens. No input, or one
// that the sound server or a sandbox refuses to open, is a refusal.
class SystemVoicePermissions final : public VoicePermissionRequesting
{
public:
    explicit SystemVoicePermissions(std::shared_ptr<AudioInput> input) : m_input(std::move(input)) {}

    QCoro::Task<bool> requestMicrophone() override;
    // True when the latest request was refused.
    bool microphoneDenied() const override { return m_denied; }
    bool microphoneMissing() const override { return m_missing; }

private:
    std::shared_ptr<AudioInput> m_input;
    bool m_denied = false;
    bool m_missing = false;
};

} // namespace quorvanta
