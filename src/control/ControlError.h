#pragma once

#include "control/BridgeError.h"
#include "model/JsonWriter.h"

#include <QString>

#include <variant>

namespace quorvanta {

// A failure that is not the client's to name: the transfer itself failed (the core is not listening, the
// connection dropped), the caller cancelled it, or a body the client parses itself is not JSON. It carries
// the platform's own text, which is what the user sees; a cancellation is never shown.
struct PlatformError
{
    enum class Kind {
        network,   // any transfer error; `code` is the QNetworkReply::NetworkError
        timedOut,  // our timer fired; the calls that name their timeout turn this into BridgeError::timeout
        cancelled, // the caller cancelled the call
        json,      // a body the client parses itself is not JSON
    };

    Kind kind = Kind::network;
    int code = 0;
    QString text;

    QString message() const { return text; }
    bool operator==(const PlatformError &) const = default;
};

// Every way a control call can fail: a BridgeError, a platform error passed through, or a request body
// that could not be written (nothing was sent).
class ControlError
{
public:
    ControlError(BridgeError error) : m_value(std::move(error)) {}
    ControlError(PlatformError error) : m_value(std::move(error)) {}
    ControlError(EncodeError error) : m_value(std::move(error)) {}

    const BridgeError *bridge() const { return std::get_if<BridgeError>(&m_value); }
    const PlatformError *platform() const { return std::get_if<PlatformError>(&m_value); }
    const EncodeError *encoding() const { return std::get_if<EncodeError>(&m_value); }

    // The caller cancelled the call: show nothing.
    bool isCancellation() const;
    QString message() const;

    bool operator==(const ControlError &) const = default;

private:
    std::variant<BridgeError, PlatformError, EncodeError> m_value;
};

inline bool isCancellation(const ControlError &error)
{
    return error.isCancellation();
}

} // namespace quorvanta
