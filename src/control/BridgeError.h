#pragma once

#include "model/DecodeError.h"

#include <QString>

#include <optional>

namespace quorvanta {

// The error of a control API call that the client names itself: a refused or unreadable reply, a timeout,
// a request that could not be built. message() is the sentence shown to the user.
class BridgeError
{
public:
    enum class Kind {
        busy,        // HTTP 503
        rateLimited, // HTTP 429
        validation,  // HTTP 400
        timeout,     // no data from the core for the request's timeout
        transport,   // not an HTTP reply, no URL, or a caller's own use ("The local core is still starting.")
        decoding,    // a 200 reply that does not fit the expected type
        badQuery,    // a query key the operation does not accept
        server,      // any other status
    };

    static BridgeError busy(QString message) { return {Kind::busy, std::move(message)}; }
    static BridgeError rateLimited(QString message) { return {Kind::rateLimited, std::move(message)}; }
    static BridgeError validation(QString message) { return {Kind::validation, std::move(message)}; }
    static BridgeError timeout(QString message) { return {Kind::timeout, std::move(message)}; }
    static BridgeError transport(QString message) { return {Kind::transport, std::move(message)}; }
    static BridgeError decoding(QString message) { return {Kind::decoding, std::move(message)}; }
    static BridgeError badQuery(QString message) { return {Kind::badQuery, std::move(message)}; }
    static BridgeError server(int status, std::optional<QString> detail);

    // "Request timed out after 12s. Retry shortly." for a timeout of 12.9 s.
    static BridgeError timedOut(double timeoutSeconds);
    // 400, 429 and 503 with their defaults; every other status is `server` with the detail as given.
    static BridgeError fromStatus(int status, std::optional<QString> detail);
    // The text of a decoding failure: "holdings.3.symbol is not a string", "missing key ok", ...
    static QString describe(const DecodeError &failure) { return failure.describe(); }

    Kind kind() const { return m_kind; }
    // The carried text (busy ... badQuery); empty for `server`.
    const QString &text() const { return m_text; }
    int status() const { return m_status; }
    const std::optional<QString> &detail() const { return m_detail; }

    QString message() const;

    bool operator==(const BridgeError &) const = default;

private:
    BridgeError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
    int m_status = 0;
    std::optional<QString> m_detail;
};

} // namespace quorvanta
