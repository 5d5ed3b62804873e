#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvanta {

// The answer of one device-owner check.
struct OwnerCheckResult
{
    enum class Kind {
        passed,      // the owner proved presence
        unavailable, // this computer cannot run the check at all
        failed,      // the check ran and did not pass (cancelled, refused, …)
    };
    Kind kind = Kind::failed;
    // The system's reason for `unavailable` or `failed`, when it gave one.
    std::optional<QString> reason;

    bool operator==(const OwnerCheckResult &) const = default;
};

// Asks the system to confirm that the person at the keyboard is the account's owner. Every call is a fresh
// check: nothing carries over from an earlier success.
class OwnerAuthenticator
{
public:
    virtual ~OwnerAuthenticator() = default;
    // `reason` is the caller's wording for the prompt.
    virtual QCoro::Task<OwnerCheckResult> authenticate(QString reason) = 0;
};

} // namespace quorvanta
