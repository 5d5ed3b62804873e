#include "voice/desktop/SystemVoicePermissions.h"

namespace quorvanta {

QCoro::Task<bool> SystemVoicePermissions::requestMicrophone()
{
    // The input is held for the whole wait, so the answer can always arrive.
    const std::shared_ptr<AudioInput> input = m_input;
    bool allowed = false;
    m_missing = !input || !input->hasInput();
    if (!m_missing) {
        auto probing = input->probe();
        allowed = co_await std::move(probing);
    }
    m_denied = !allowed;
    co_return allowed;
}

} // namespace quorvanta
