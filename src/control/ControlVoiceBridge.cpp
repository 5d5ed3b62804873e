/*
 * Forwards voice calls to a BridgeClient and reshapes what comes back into the result type of the
 * voice interface. Each call is a coroutine that starts the client's task, awaits it and passes
 * the result through adapt(), which moves a value on unchanged and converts an error with
 * toCallError().
 */
#include "control/ControlVoiceBridge.h"

namespace quorvanta {

namespace {

// The static type of the error picks the toCallError() overload, so one template serves calls that
// fail with a ControlError and calls that fail with a VoiceError.
template<class T, class E>
std::expected<T, VoiceCallError> adapt(std::expected<T, E> &&result)
{
    if (!result)
        return std::unexpected(ControlVoiceBridge::toCallError(result.error()));
    return std::move(*result);
}

} // namespace

VoiceCallError ControlVoiceBridge::toCallError(const ControlError &error)
{
    // A cancellation carries the flag and an empty message; any other error carries its message
    // with the flag false.
    return {std::nullopt, error.isCancellation() ? QString() : error.message(), error.isCancellation()};
}

VoiceCallError ControlVoiceBridge::toCallError(const VoiceError &error)
{
    // A refusal is handed on whole in the first field, with no message beside it. The std::get
    // below relies on a ControlError being the only other alternative.
    if (const auto *refused = std::get_if<VoiceBridgeError>(&error))
        return {*refused, {}, false};
    return toCallError(std::get<ControlError>(error));
}

// The client is copied into each call's frame, so the bridge may go away while a call is in flight.
VoiceBridge::Result<VoiceSessionCreateResponse> ControlVoiceBridge::createVoiceSession()
{
    const BridgeClient client = m_client;
    auto task = client.createVoiceSession();
    auto result = co_await std::move(task);
    co_return adapt(std::move(result));
}

VoiceBridge::Result<VoiceTurnResponse> ControlVoiceBridge::voiceTurn(VoiceTurnRequest request)
{
    const BridgeClient client = m_client;
    // The request was taken by value, so it lives in this coroutine's frame and outlasts the
    // awaited task.
    auto task = client.voiceTurn(request);
    auto result = co_await std::move(task);
    co_return adapt(std::move(result));
}

VoiceBridge::Result<VoiceReceiptResponse> ControlVoiceBridge::sendActionReceipt(QString sessionId, ActionReceipt receipt)
{
    const BridgeClient client = m_client;
    auto task = client.sendActionReceipt(sessionId, receipt);
    auto result = co_await std::move(task);
    co_return adapt(std::move(result));
}

VoiceBridge::Result<VoiceAbortResponse> ControlVoiceBridge::abortVoiceTurn(QString sessionId, QString turnId)
{
    const BridgeClient client = m_client;
    auto task = client.abortVoiceTurn(sessionId, turnId);
    auto result = co_await std::move(task);
    co_return adapt(std::move(result));
}

VoiceBridge::Result<VoiceSessionEndResponse> ControlVoiceBridge::endVoiceSession(QString sessionId)
{
    const BridgeClient client = m_client;
    auto task = client.endVoiceSession(sessionId);
    auto result = co_await std::move(task);
    co_return adapt(std::move(result));
}

} // namespace quorvanta
