/*
 * Ends every identity token request at once with the unavailable error, ignoring the nonce.
 */
#include "accounts/AppleSignInCoordinator.h"

namespace quorvanta {

QCoro::Task<std::expected<QString, SignInFlowError>> AppleSignInCoordinator::identityToken(QString rawNonce)
{
    Q_UNUSED(rawNonce);
    co_return std::unexpected(SignInFlowError::appleUnavailable());
}

} // namespace quorvanta
