#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvanta {

class OwnerAuthenticator;

// Asks the system to confirm the account's owner before a stored key is shown or copied. Gives no value when
// the owner passed, otherwise the sentence to show; never fails. Every call is a fresh check.
QCoro::Task<std::optional<QString>> authenticateReveal(OwnerAuthenticator &authenticator, QString reason);

} // namespace quorvanta
