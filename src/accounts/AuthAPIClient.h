#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace quorvanta {

// The only code that talks to the account server: turns a proof of identity into a session token, and
// ends a session. A small value; every call builds its own request and keeps nothing afterwards.
class AuthAPIClient
{
public:
    struct APIError
    {
        enum class Kind {
            Http,        // a status other than 200 and 401; `status` holds it
            Revoked,     // 401
            Unreachable, // no reply, or one cut short: network, TLS, time-out, cancel, or no server configured
            BadResponse, // not an HTTP reply, or a 200 whose body is not a session
        };
        Kind kind = Kind::Unreachable;
        int status = 0;

        QString message() const;
        bool operator==(const APIError &other) const
        {
            return kind == other.kind && (kind != Kind::Http || status == other.status);
        }
    };

    struct Session
    {
        QString token;
        std::optional<QString> email;
        bool operator==(const Session &) const = default;
    };

    static constexpr std::chrono::milliseconds defaultTimeout{15'000};

    // `base` is the server's scheme, host and port; an invalid URL makes every call unreachable.
    AuthAPIClient(QUrl base, QNetworkAccessManager *network, std::chrono::milliseconds timeout = defaultTimeout);

    const QUrl &base() const { return m_base; }

    // Redeems a Google authorization code.
    QCoro::Task<std::expected<Session, APIError>> exchange(QString code, QString codeVerifier,
                                                           QString redirectUri, QString nonce) const;
    // Signs in with an identity token of `provider`; the nonce key is left out when none is given.
    QCoro::Task<std::expected<Session, APIError>> signIn(QString provider, QString idToken,
                                                         std::optional<QString> nonce) const;
    // Ends the session; the reply's status and body are not looked at.
    QCoro::Task<std::expected<void, APIError>> logout(QString token) const;

    // A flat JSON object of string values, keys in the given order.
    static QByteArray encodeBody(const std::initializer_list<std::pair<QString, QString>> &fields);
    // Reads a 200 body as a session; none when it is not one.
    static std::optional<Session> decodeSession(const QByteArray &body);
    // What a reply to exchange or sign-in means, from its status and body.
    static std::expected<Session, APIError> interpretSessionReply(int status, const QByteArray &body);

private:
    struct Reply
    {
        QByteArray body;
        int status = 0;
    };
    QCoro::Task<std::expected<Reply, APIError>> post(QString path, QByteArray body) const;
    QCoro::Task<std::expected<Session, APIError>> requestSession(QString path, QByteArray body) const;
    QCoro::Task<std::expected<void, APIError>> postIgnoringReply(QString path, QByteArray body) const;

    QUrl m_base;
    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout;
};

} // namespace quorvanta
