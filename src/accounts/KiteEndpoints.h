#pragma once

#include <QString>
#include <QUrl>

namespace quorvanta {

class SettingsStore;

// Where the Kite Connect login page and API live. Kept in the user defaults so a test or a staging set-up can
// point them elsewhere; a value that is not an https address (or a plain http one on this computer's
// loopback) is ignored in favour of the default.
struct KiteEndpoints
{
    static constexpr auto loginSetting = "quorvanta.kite.loginBaseURL";
    static constexpr auto apiSetting = "quorvanta.kite.apiBaseURL";

    QUrl loginBase; // scheme and host (and port) of the broker's login page
    QUrl apiBase;   // scheme and host (and port) of the Kite Connect API

    static KiteEndpoints defaults();
    static KiteEndpoints fromSettings(const SettingsStore &settings);
    // Whether a configured base address may be used: https with a host, or http on a loopback host.
    static bool isAcceptableBase(const QUrl &url);

    // The login page, "/connect/login", without its query.
    QUrl loginPage() const;
    // The session endpoint of the token exchange and the logout, "/session/token".
    QUrl sessionEndpoint() const;
};

} // namespace quorvanta
