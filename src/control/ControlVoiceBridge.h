/*
 * Declares the adapter that lets voice code work against the VoiceBridge interface while a
 * BridgeClient makes the calls.
 */
#pragma once

#include "control/BridgeClient.h"
#include "voice/VoiceBridge.h"

namespace quorvanta {

// Voice mode's road to the core: the voice calls of one BridgeClient.
class ControlVoiceBridge final : public VoiceBridge
{
public:
    explicit ControlVoiceBridge(BridgeClient client) : m_client(std::move(client)) {}

    Result<VoiceSessionCreateResponse> createVoiceSession() override;
    // Arguments are taken by value because a coroutine keeps its parameters in its frame: a
    // reference could dangle once the caller moves on.
    Result<VoiceTurnResponse> voiceTurn(VoiceTurnRequest request) override;
    Result<VoiceReceiptResponse> sendActionReceipt(QString sessionId, ActionReceipt receipt) override;
    Result<VoiceAbortResponse> abortVoiceTurn(QString sessionId, QString turnId) override;
    Result<VoiceSessionEndResponse> endVoiceSession(QString sessionId) override;

    // Falls back on the overload below when the error holds a ControlError.
    static VoiceCallError toCallError(const VoiceError &error);
    static VoiceCallError toCallError(const ControlError &error);

private:
    BridgeClient m_client;
};

} // namespace quorvanta
