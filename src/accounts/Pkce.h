#pragma once

#include <QString>

namespace quorvanta {

// The random values of one browser sign-in attempt, all from the system's secure random source.

// 64 characters drawn uniformly from the 66 unreserved URL characters.
QString pkceVerifier();
// SHA-256 of the verifier, base64url without padding (43 characters).
QString pkceChallenge(const QString &verifier);
// A fresh random UUID in upper-case canonical form (36 characters).
QString randomUuidText();

} // namespace quorvanta
