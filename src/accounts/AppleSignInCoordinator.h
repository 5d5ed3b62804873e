#pragma once

#include "accounts/SignInFlowError.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>

namespace quorvanta {

// Obtains an identity token from Apple for a nonce of the caller's. Replaceable so the account session's
// Apple road can be exercised without Apple.
class AppleIdentitySource
{
public:
    virtual ~AppleIdentitySource() = default;
    virtual QCoro::Task<std::expected<QString, SignInFlowError>> identityToken(QString rawNonce) = 0;
};

// Sign in with Apple. The desktop has no such facility, so every request ends with the unavailable error
// and nothing is shown; the sign-in screen hides the button.
class AppleSignInCoordinator final : public AppleIdentitySource
{
public:
    QCoro::Task<std::expected<QString, SignInFlowError>> identityToken(QString rawNonce) override;

    // Whether the sign-in screen should offer the button at all.
    static constexpr bool isAvailable() { return false; }
};

} // namespace quorvanta
