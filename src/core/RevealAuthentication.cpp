/*
 * Waits for the owner check, then maps its outcome to no value or a sentence to show.
 */
#include "core/RevealAuthentication.h"

#include <platform/OwnerAuthenticator.h>

namespace quorvanta {

// The authenticator is held by reference across the suspension, so it must outlive the task; the
// reason is the coroutine's own copy.
QCoro::Task<std::optional<QString>> authenticateReveal(OwnerAuthenticator &authenticator, QString reason)
{
    const OwnerCheckResult result = co_await authenticator.authenticate(std::move(reason));
    switch (result.kind) {
    case OwnerCheckResult::Kind::passed:
        co_return std::nullopt;
    case OwnerCheckResult::Kind::unavailable: {
        QString message = QStringLiteral("This computer can't authenticate the reveal");
        // A reason of "no agent" gives "... authenticate the reveal (no agent). The key is still
        // stored ...".
        if (result.reason)
            message += QStringLiteral(" (") + *result.reason + u')';
        co_return message + QStringLiteral(". The key is still stored and still works.");
    }
    case OwnerCheckResult::Kind::failed:
        co_return result.reason.value_or(QStringLiteral("Authentication was cancelled."));
    }
    // Reached only by a kind outside the three cases, which therefore counts as a refusal and not
    // as a pass.
    co_return QStringLiteral("Authentication was cancelled.");
}

} // namespace quorvanta
