#pragma once

// A polled read whose reply is decoded only when its bytes changed, and decoded off the main thread when it is
// large. The caller keeps the last bytes it applied and hands them in; an equal reply gives no value.

#include "control/BridgeClient.h"
#include "control/ControlSession.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace quorvanta {

template<class T>
struct ChangedReply
{
    std::optional<T> value; // none: the bytes equal the last ones applied
    QByteArray bytes;
};

// GET `operation` (no query). Fails as BridgeClient::send would.
template<class T>
QCoro::Task<std::expected<ChangedReply<T>, ControlError>> fetchIfChanged(BridgeClient client, ControlOperation operation,
                                                                         QByteArray lastBytes)
{
    auto request = client.makeRequest(operation);
    if (!request)
        co_return std::unexpected(ControlError(std::move(request.error())));
    const double timeout = request->timeout;
    auto transfer = ControlSession::perform(std::move(*request));
    auto raw = co_await std::move(transfer);
    if (!raw)
        co_return std::unexpected(BridgeClient::sortFailure(std::move(raw.error()), timeout));
    if (raw->status != 200)
        co_return std::unexpected(
            ControlError(BridgeError::fromStatus(raw->status, BridgeClient::errorDetail(raw->body))));
    ChangedReply<T> out;
    out.bytes = std::move(raw->body);
    if (!lastBytes.isEmpty() && out.bytes == lastBytes)
        co_return out;
    std::expected<T, BridgeError> decoded = co_await BridgeClient::decodeReply<T>(out.bytes);
    if (!decoded)
        co_return std::unexpected(ControlError(std::move(decoded.error())));
    out.value = std::move(*decoded);
    co_return out;
}

} // namespace quorvanta
