#pragma once

// A polled read whose reply is decoded only when its bytes changed, and decoded off the main thread when it is
// large. The caller keeps the digest of the last reply it applied (not the bytes: a large reply is not held
// twice, as bytes and as values) and hands it in; an equal reply gives no value.

#include "control/BridgeClient.h"
#include "control/ControlSession.h"
#include "control/ReplyDecoder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace quorvanta {

template<class T>
struct ChangedReply
{
    std::optional<T> value; // none: the reply's digest equals the last one applied
    QByteArray digest;      // the reply's digest, to hand in next time
};

// The fingerprint of a reply's bytes.
inline QByteArray replyFingerprint(const QByteArray &body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha1);
}

// GET `operation` with `query`. Fails as BridgeClient::send would.
template<class T>
QCoro::Task<std::expected<ChangedReply<T>, ControlError>> fetchIfChanged(BridgeClient client, ControlOperation operation,
                                                                         QByteArray lastDigest,
                                                                         BridgeClient::Query query = {})
{
    auto request = client.makeRequest(operation, query);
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
    // A large reply is digested, and decoded when it changed, in one trip to the decoder thread: hashing
    // megabytes would hold up the UI thread too.
    struct Digested
    {
        QByteArray fingerprint;
        std::optional<std::expected<T, BridgeError>> decoded; // none: unchanged
    };
    auto digestAndDecode = [lastDigest](const QByteArray &body) {
        Digested d{replyFingerprint(body), std::nullopt};
        if (lastDigest.isEmpty() || d.fingerprint != lastDigest)
            d.decoded = BridgeClient::decode<T>(body);
        return d;
    };
    // The lambda and the task are named, not temporaries of the co_await expression: GCC destroys such a
    // captured value twice.
    auto digesting = ReplyDecoder::run(std::move(raw->body), std::move(digestAndDecode));
    Digested digested = co_await std::move(digesting);
    ChangedReply<T> out;
    out.digest = std::move(digested.fingerprint);
    if (!digested.decoded)
        co_return out;
    if (!*digested.decoded)
        co_return std::unexpected(ControlError(std::move(digested.decoded->error())));
    out.value = std::move(**digested.decoded);
    co_return out;
}

} // namespace quorvanta
