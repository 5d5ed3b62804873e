/*
 * Builds the errors of refused or late control API calls and turns them into the user's sentence.
 * Most kinds carry that sentence ready-made, while a server error keeps status and detail apart
 * until message() joins them.
 */
#include "control/BridgeError.h"

namespace quorvanta {

BridgeError BridgeError::server(int status, std::optional<QString> detail)
{
    BridgeError e(Kind::server, {});
    e.m_status = status;
    e.m_detail = std::move(detail);
    return e;
}

BridgeError BridgeError::timedOut(double timeoutSeconds)
{
    // The cast cuts the fraction off instead of rounding, so 0.5 reads as "0s".
    return timeout(QStringLiteral("Request timed out after ") + QString::number(static_cast<qint64>(timeoutSeconds))
                   + QStringLiteral("s. Retry shortly."));
}

BridgeError BridgeError::fromStatus(int status, std::optional<QString> detail)
{
    switch (status) {
    case 400:
        // The default stands in only for an absent detail; a present but empty one is kept.
        return validation(detail.value_or(QStringLiteral("The request was rejected (HTTP 400).")));
    case 429:
        return rateLimited(detail.value_or(QStringLiteral("Rate limited. Retry shortly.")));
    case 503:
        return busy(detail.value_or(
            QStringLiteral("Quorvanta is still processing the previous request. Retry shortly.")));
    default:
        return server(status, std::move(detail));
    }
}

QString BridgeError::message() const
{
    switch (m_kind) {
    case Kind::transport:
        return QStringLiteral("Could not reach the local core: ") + m_text;
    case Kind::decoding:
        return QStringLiteral("The core sent data this build cannot read: ") + m_text + QLatin1Char('.');
    case Kind::server: {
        QString out = QStringLiteral("control API returned HTTP ") + QString::number(m_status);
        // Status 500 with detail "x" gives "control API returned HTTP 500: x".
        if (m_detail)
            out += QStringLiteral(": ") + *m_detail;
        return out;
    }
    // Without a default label, a compiler's switch warning can point out a new Kind.
    case Kind::busy:
    case Kind::rateLimited:
    case Kind::validation:
    case Kind::timeout:
    case Kind::badQuery:
        break;
    }
    return m_text;
}

} // namespace quorvanta
