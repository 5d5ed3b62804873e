#pragma once

#include <QString>

namespace quorvanta {

// How one request line caught by the sign-in listener is judged.
struct OAuthCallback
{
    enum class Kind {
        NotTheRedirect, // anything else (a site icon, a probe, garbage): keep listening
        Error,          // the redirect, but unusable; `value` is the reason
        Code,           // the redirect with its authorization code in `value`
    };
    Kind kind = Kind::NotTheRedirect;
    QString value;

    bool operator==(const OAuthCallback &) const = default;
};

// Judges a request line ("GET /callback?code=…&state=… HTTP/1.1") against the state this attempt sent.
OAuthCallback parseOAuthCallback(const QString &requestLine, const QString &expectedState);

} // namespace quorvanta
