#pragma once

#include <QString>
#include <QUrl>

#include <expected>

namespace quorvanta {

class SettingsStore;

// Where this deployment's account server and Google sign-in live. The values come from the shipped
// deployment.ini and may be overridden in the user's settings; none is built into the program.
struct DeploymentSettings
{
    // Keys of the user's settings that override the shipped file.
    static constexpr auto accountServerKey = "quorvanta.deployment.accountServerURL";
    static constexpr auto googleClientIdKey = "quorvanta.deployment.googleClientID";
    static constexpr auto googleAuthorizationKey = "quorvanta.deployment.googleAuthorizationURL";

    // Base URL of the account server (scheme, host, optional port; no path). Invalid when not configured
    // or not acceptable, and then every account-server call fails as unreachable without sending.
    QUrl accountServer;
    // The application's Google OAuth client identifier; empty when not configured.
    QString googleClientId;
    // Origin of Google's authorization endpoint (for example https://accounts.google.com).
    QUrl googleAuthorization;

    // Reads the shipped file at iniPath, then the overrides in userSettings. A value that is not an
    // acceptable server URL is dropped (and logged as a warning).
    static DeploymentSettings load(const QString &iniPath, const SettingsStore &userSettings);

    // Accepts an absolute https URL with a host, or a plain http URL whose host is a loopback address;
    // no user info, path, query or fragment. Returns the URL reduced to scheme, host and port, or the
    // reason it was refused.
    static std::expected<QUrl, QString> checkServerUrl(const QString &text);
};

} // namespace quorvanta
