#pragma once

#include "voice/ActionReceipt.h"
#include "voice/VoiceBridgeError.h"
#include "voice/VoiceMessages.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace quorvanta {

// A voice call that gave no reply: refused by the core (session create and turn only), or failed in the
// client, with the client's text for it. A cancellation is never shown.
struct VoiceCallError
{
    std::optional<VoiceBridgeError> refused;
    QString message;
    bool cancellation = false;
};

// How voice mode reaches the core's voice session.
class VoiceBridge
{
public:
    template<class T>
    using Result = QCoro::Task<std::expected<T, VoiceCallError>>;

    virtual ~VoiceBridge() = default;

    virtual Result<VoiceSessionCreateResponse> createVoiceSession() = 0;
    virtual Result<VoiceTurnResponse> voiceTurn(VoiceTurnRequest request) = 0;
    virtual Result<VoiceReceiptResponse> sendActionReceipt(QString sessionId, ActionReceipt receipt) = 0;
    virtual Result<VoiceAbortResponse> abortVoiceTurn(QString sessionId, QString turnId) = 0;
    virtual Result<VoiceSessionEndResponse> endVoiceSession(QString sessionId) = 0;
};

} // namespace quorvanta
