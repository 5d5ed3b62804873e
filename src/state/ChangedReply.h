#pragma once

// A polled read whose reply is decoded only when its bytes changed, received, digested and decoded away from the
// main thread. The caller keeps the digest of the last reply it applied (not the bytes: a large reply is not held
// twice, as bytes and as values) and hands it in; an equal reply gives no value.

#include "control/BridgeClient.h"
#include "control/ControlSession.h"
#include "control/ReplyStamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <qcoro/qcorotask.h>

#include <any>
#include <array>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>

namespace quorvanta {

template<class T>
struct ChangedReply
{
    std::optional<T> value; // none: the reply's digest equals the last one applied
    QByteArray digest;      // the reply's digest, to hand in next time
    std::any derived;       // what the caller's derivation made of `value`, where it was decoded
    // With a stamp key handed in: no value, and the reply differs from the last one applied only in that top-level
    // number (the same data, made again at a later time), which is this.
    std::optional<double> stamp;
};

// Work derived from a newly decoded value on the thread that decoded it (it must touch no widget and no state).
template<class T>
using ReplyDerivation = std::function<std::any(const T &)>;

// The fingerprint of a reply's bytes, read as one run of `parts`: their length and two 64-bit hashes of them under
// different seeds. It is only ever compared with the last one this process took, never stored or sent, so it needs
// no cryptographic digest: Qt's seeded hash of a byte block (AES-based where the processor has it) reads a
// 20,000-holding overview in about a millisecond, where SHA-1 took a good part of a second of CPU for each poll.
inline QByteArray replyFingerprint(std::initializer_list<QByteArrayView> parts)
{
    static constexpr std::array<size_t, 2> seeds{0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu};
    std::array<quint64, 3> words{};
    for (size_t i = 0; i < seeds.size(); ++i) {
        size_t hash = seeds[i];
        for (QByteArrayView part : parts)
            hash = qHashBits(part.data(), size_t(part.size()), hash);
        words[i] = hash;
    }
    for (QByteArrayView part : parts)
        words[2] += quint64(part.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
}

inline QByteArray replyFingerprint(QByteArrayView body)
{
    return replyFingerprint({body});
}

namespace detail {

// The digest of a reply's bytes and, when it differs from `lastDigest`, their decode.
template<class T>
struct Digested
{
    QByteArray fingerprint;
    std::optional<std::expected<T, BridgeError>> decoded; // none: unchanged
    std::optional<double> stamp;                          // the stamp of an unchanged reply (see ChangedReply)
};

// With `stampKey`, the digest leaves out the number that top-level member holds, so two replies that differ only
// there are equal; the number is handed back instead.
template<class T>
Digested<T> digestAndDecode(const QByteArray &body, const QByteArray &lastDigest, const QByteArray &stampKey = {})
{
    Digested<T> d;
    std::optional<ReplyStamp::Stamp> stamp;
    if (!stampKey.isEmpty())
        stamp = ReplyStamp::find(body, stampKey);
    if (stamp) {
        const QByteArrayView whole(body);
        d.fingerprint = replyFingerprint({whole.first(stamp->begin), whole.sliced(stamp->end)});
    } else {
        d.fingerprint = replyFingerprint(body);
    }
    if (lastDigest.isEmpty() || d.fingerprint != lastDigest)
        d.decoded = BridgeClient::decode<T>(body);
    else if (stamp)
        d.stamp = stamp->value;
    return d;
}

template<class T>
std::expected<ChangedReply<T>, ControlError> changedReply(Digested<T> digested)
{
    ChangedReply<T> out;
    out.digest = std::move(digested.fingerprint);
    if (!digested.decoded) {
        out.stamp = digested.stamp;
        return out;
    }
    if (!*digested.decoded)
        return std::unexpected(ControlError(std::move(digested.decoded->error())));
    out.value = std::move(**digested.decoded);
    return out;
}

// The transfer's outcome as BridgeClient::send sorts it: a failed transfer or a status other than 200 is an error.
inline std::expected<RawReply, ControlError> successful(std::expected<RawReply, ControlError> raw, double timeout)
{
    if (!raw)
        return std::unexpected(BridgeClient::sortFailure(std::move(raw.error()), timeout));
    if (raw->status != 200)
        return std::unexpected(ControlError(BridgeError::fromStatus(raw->status, BridgeClient::errorDetail(raw->body))));
    return raw;
}

} // namespace detail

// GET `operation` with `query`, received, digested and decoded away from the main thread (see
// ControlSession::performAway). Fails as BridgeClient::send would. `derive` (if any) runs there on a newly decoded
// value; its result comes back as `derived`. With `stampKey`, a reply that differs from the last only in the number
// that top-level member holds is not decoded: its `stamp` says the number.
template<class T>
QCoro::Task<std::expected<ChangedReply<T>, ControlError>> fetchIfChanged(BridgeClient client, ControlOperation operation,
                                                                         QByteArray lastDigest,
                                                                         BridgeClient::Query query = {},
                                                                         ReplyDerivation<T> derive = {},
                                                                         QByteArray stampKey = {})
{
    auto request = client.makeRequest(operation, query);
    if (!request)
        co_return std::unexpected(ControlError(std::move(request.error())));
    const double timeout = request->timeout;
    // The derivation is moved along, never copied: what it holds (it may be the last hold on the previous value)
    // is let go where it ran, not on the main thread.
    auto settle = [timeout, lastDigest, derive = std::move(derive),
                   stampKey](ControlSession::Outcome transferred) -> std::expected<ChangedReply<T>, ControlError> {
        auto raw = detail::successful(std::move(transferred), timeout);
        if (!raw)
            return std::unexpected(std::move(raw.error()));
        auto out = detail::changedReply(detail::digestAndDecode<T>(raw->body, lastDigest, stampKey));
        if (out && out->value && derive)
            out->derived = derive(*out->value);
        return out;
    };
    auto call = ControlSession::performAway<ChangedReply<T>>(std::move(*request), std::move(settle));
    co_return co_await std::move(call);
}

} // namespace quorvanta
