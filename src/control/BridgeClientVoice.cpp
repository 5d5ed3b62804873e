/*
 * Makes the voice calls of the control API. Opening a session and taking a turn are coroutines
 * that await voicePost, whose result has two layers: an error of the call itself, or a reply
 * holding either the typed response or a failure with its HTTP status. Both turn that status into
 * a VoiceError. The other three calls pass a request built from the caller's ids straight to post.
 */
#include "control/BridgeClient.h"

namespace quorvanta {

QCoro::Task<std::expected<VoiceSessionCreateResponse, VoiceError>> BridgeClient::createVoiceSession() const
{
    const VoiceEmptyBody body;
    auto task = voicePost<VoiceSessionCreateResponse>(ControlOperation::voiceSessionCreate, body);
    auto reply = co_await std::move(task);
    if (!reply)
        co_return std::unexpected(VoiceError(std::move(reply.error())));
    if (auto *failure = std::get_if<VoiceBridgeFailure>(&*reply)) {
        // A 404 alone has its own kind here; a 403 becomes rejected(403), though voiceTurn reports
        // the same status as invalidSession.
        if (failure->status == 404)
            co_return std::unexpected(VoiceError(VoiceBridgeError{VoiceBridgeError::Kind::disabled, 404}));
        co_return std::unexpected(VoiceError(VoiceBridgeError::rejected(failure->status)));
    }
    co_return std::get<VoiceSessionCreateResponse>(std::move(*reply));
}

// The request is taken by value, so it lives in the coroutine's frame across the co_await, even if
// the caller's own copy is gone by then.
QCoro::Task<std::expected<VoiceTurnResponse, VoiceError>> BridgeClient::voiceTurn(VoiceTurnRequest request) const
{
    auto task = voicePost<VoiceTurnResponse>(ControlOperation::voiceTurn, request);
    auto reply = co_await std::move(task);
    if (!reply)
        co_return std::unexpected(VoiceError(std::move(reply.error())));
    if (auto *failure = std::get_if<VoiceBridgeFailure>(&*reply)) {
        // Every branch must return: std::get below throws if the reply still holds the failure.
        switch (failure->status) {
        case 429:
            co_return std::unexpected(VoiceError(VoiceBridgeError{VoiceBridgeError::Kind::rateLimited, 429}));
        case 409:
            co_return std::unexpected(VoiceError(VoiceBridgeError{VoiceBridgeError::Kind::replayed, 409}));
        case 403:
            co_return std::unexpected(VoiceError(VoiceBridgeError{VoiceBridgeError::Kind::invalidSession, 403}));
        default:
            co_return std::unexpected(VoiceError(VoiceBridgeError::rejected(failure->status)));
        }
    }
    co_return std::get<VoiceTurnResponse>(std::move(*reply));
}

BridgeClient::Result<VoiceReceiptResponse> BridgeClient::sendActionReceipt(const QString &sessionId,
                                                                           const ActionReceipt &receipt) const
{
    // No status is mapped at this point: a 409 is not turned into replayed as in voiceTurn.
    return post<VoiceReceiptResponse>(ControlOperation::voiceActionReceipt, VoiceReceiptRequest{sessionId, receipt});
}

BridgeClient::Result<VoiceAbortResponse> BridgeClient::abortVoiceTurn(const QString &sessionId,
                                                                      const QString &turnId) const
{
    return post<VoiceAbortResponse>(ControlOperation::voiceAbort, VoiceAbortRequest{sessionId, turnId});
}

BridgeClient::Result<VoiceSessionEndResponse> BridgeClient::endVoiceSession(const QString &sessionId) const
{
    return post<VoiceSessionEndResponse>(ControlOperation::voiceSessionEnd, VoiceSessionEndRequest{sessionId});
}

} // namespace quorvanta
