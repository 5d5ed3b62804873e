/*
 * Turns a sign-in failure into the sentence shown to the user, chosen by its kind; three kinds use
 * `detail`, the other four ignore it.
 */
#include "accounts/SignInFlowError.h"

namespace quorvanta {

QString SignInFlowError::message() const
{
    switch (kind) {
    case Kind::BadCallback:
        return QStringLiteral("The sign-in callback was not valid: ") + detail;
    case Kind::Canceled:
        return QStringLiteral("Sign-in was canceled.");
    case Kind::Timeout:
        return QStringLiteral("Sign-in timed out — the browser never returned.");
    case Kind::NotConfigured:
        return QStringLiteral("Google sign-in isn't configured in this build yet (missing OAuth client id).");
    case Kind::AppleUnavailable:
        return QStringLiteral("Sign in with Apple is unavailable on this computer.");
    case Kind::Listener:
        // The system's text stands alone here, so an empty `detail` gives an empty message.
        return detail;
    case Kind::NoBrowser:
        // The link comes last with nothing after it, so it can be copied whole.
        return QStringLiteral("No browser could be opened for the sign-in page. Set a default web browser for this "
                              "desktop (links open through xdg-open), then try again. The link was: ")
               + detail;
    }
    return {};
}

} // namespace quorvanta
