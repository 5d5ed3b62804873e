#pragma once

#include <QString>

namespace quorvanta {

// Why a browser or Apple sign-in did not produce a proof of identity.
struct SignInFlowError
{
    enum class Kind {
        BadCallback,      // the redirect arrived but is unusable; `detail` holds the reason
        Canceled,         // the user cancelled
        Timeout,          // the browser never came back
        NotConfigured,    // no OAuth client identifier in this deployment
        AppleUnavailable, // no Sign in with Apple on this system
        Listener,         // the loopback listener could not be opened or failed; `detail` is the system's text
        NoBrowser,        // the desktop could not open a browser; `detail` is the link it was given
    };

    Kind kind = Kind::Canceled;
    QString detail;

    static SignInFlowError badCallback(QString reason) { return {Kind::BadCallback, std::move(reason)}; }
    static SignInFlowError canceled() { return {Kind::Canceled, {}}; }
    static SignInFlowError timeout() { return {Kind::Timeout, {}}; }
    static SignInFlowError notConfigured() { return {Kind::NotConfigured, {}}; }
    static SignInFlowError appleUnavailable() { return {Kind::AppleUnavailable, {}}; }
    static SignInFlowError listener(QString systemText) { return {Kind::Listener, std::move(systemText)}; }
    static SignInFlowError noBrowser(QString link) { return {Kind::NoBrowser, std::move(link)}; }

    // The sentence shown to the user.
    QString message() const;

    bool operator==(const SignInFlowError &) const = default;
};

} // namespace quorvanta
