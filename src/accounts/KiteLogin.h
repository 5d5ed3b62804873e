#pragma once

#include "accounts/BrokerKeyring.h"
#include "accounts/KiteEndpoints.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace quorvanta {

class SettingsStore;

// The daily broker login: the login page, the browser redirect caught on a fixed loopback port, the exchange
// of the request token for the day's access token (with a checksum that includes the app secret), the
// logout, the account this computer is bound to, and when the current token was issued. Keeps no state of its
// own; storing the token and handing it to the core are the caller's business.
class KiteLogin
{
public:
    static constexpr quint16 redirectPort = 5310;
    static constexpr auto tokenIssuedSetting = "quorvanta.kite.tokenIssued";

    // "http://127.0.0.1:5310/kite", the redirect URL registered for the app at the developer console.
    static QString redirectURL();

    struct LoginError
    {
        enum class Kind {
            kite,               // the broker's own message
            transport,          // the broker could not be reached
            portBusy,           // the redirect port could not be taken
            timedOut,           // the browser never came back
            missingUserID,      // no account id to bind to
            missingAccessToken, // a "successful" exchange without a token
            noBrowser,          // the desktop could not open a browser for the login page
        };
        Kind kind = Kind::kite;
        QString detail; // kite: the message; transport: what failed; noBrowser: the login page's link

        static LoginError kite(QString message) { return {Kind::kite, std::move(message)}; }
        static LoginError transport(QString detail) { return {Kind::transport, std::move(detail)}; }
        static LoginError of(Kind kind) { return {kind, {}}; }

        QString message() const;
        bool operator==(const LoginError &) const = default;
    };

    struct DisconnectError
    {
        enum class Kind { transport, refused };
        Kind kind = Kind::transport;
        QString detail; // transport
        int status = 0; // refused: the HTTP status

        QString message() const;
        bool operator==(const DisconnectError &) const = default;
    };

    struct PinError
    {
        enum class Kind { missingUserID, keyring };
        Kind kind = Kind::missingUserID;
        BrokerKeyring::Error keyring; // keyring: the vault's error, unchanged

        QString message() const;
        bool operator==(const PinError &) const = default;
    };

    // The judgement of one redirect request line.
    struct RedirectOutcome
    {
        enum class Kind { token, failure, waiting };
        Kind kind = Kind::waiting;
        QString token;                   // token
        std::optional<LoginError> error; // failure

        bool operator==(const RedirectOutcome &) const = default;
    };

    // What a successful exchange gives.
    struct Session
    {
        QString accessToken;
        QString userID;
        bool operator==(const Session &) const = default;
    };

    // How the login reaches the network and the browser, and its time limits.
    struct Options
    {
        QNetworkAccessManager *network = nullptr;
        KiteEndpoints endpoints = KiteEndpoints::defaults();
        // Opens the login page in the default browser; false when the desktop could not open one.
        std::function<bool(const QUrl &)> openURL;
        quint16 redirectPort = KiteLogin::redirectPort;
        std::chrono::milliseconds redirectDeadline = std::chrono::seconds(180);
        std::chrono::milliseconds exchangeTimeout = std::chrono::seconds(60);
    };

    // The login page with "v" = "3" and the trimmed key; none for a blank key.
    static std::optional<QUrl> loginURL(const QString &apiKey, const KiteEndpoints &endpoints);

    // Listens on the redirect port, opens the login page once listening, and gives the request token of the
    // first redirect that carries one; a browser that cannot be opened ends the wait at once (`noBrowser`). Stopping the token (on the main thread) stops the listener; the wait
    // then ends with `timedOut` at the deadline.
    static QCoro::Task<std::expected<QString, LoginError>> captureRequestToken(QString apiKey, Options options,
                                                                              std::stop_token stop = {});

    static RedirectOutcome parseRedirect(const QString &requestLine);

    // Lowercase hex SHA-256 of key + request token + secret.
    static QString checksum(const QString &apiKey, const QString &requestToken, const QString &apiSecret);

    // Exchanges the request token for the day's access token and the broker account id. A reply without a
    // usable token or account id is a failure, so a caller never stores or dates an empty token.
    static QCoro::Task<std::expected<Session, LoginError>> exchangeToken(QString apiKey, QString apiSecret,
                                                                        QString requestToken, Options options);

    // Ends the access token's session at the broker. 200 and 403 (already gone) both count as done.
    static QCoro::Task<std::expected<void, DisconnectError>> logout(QString apiKey, QString accessToken,
                                                                   QNetworkAccessManager *network,
                                                                   KiteEndpoints endpoints,
                                                                   std::chrono::milliseconds timeout);

    // RFC 3986: unreserved characters stay, every other UTF-8 byte becomes %XX (upper case).
    static QString percentEncoded(const QString &text);

    // Binds this computer to the (trimmed) broker account id.
    static std::expected<void, PinError> pinAccount(BrokerKeyring &keyring, const QString &userID);

    // Records (or, with no time, forgets) when the current access token was issued.
    static void recordTokenIssued(SettingsStore &defaults, const std::optional<QDateTime> &issuedAt);
    static std::optional<QDateTime> tokenIssuedAt(const SettingsStore &defaults);

    // The latest 06:00 India Standard Time at or before the given time: the broker flushes tokens then.
    static QDateTime expiryBoundary(const QDateTime &at);
    // The first 06:00 IST after `at`: a token fresh at `at` is stale from then on.
    static QDateTime nextExpiry(const QDateTime &at);
    // Today's token is active: issued at or after the latest boundary.
    static bool isTokenFresh(const std::optional<QDateTime> &issuedAt, const QDateTime &now);
};

} // namespace quorvanta
