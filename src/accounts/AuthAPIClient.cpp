/*
 * Posts JSON to the account server and turns what comes back into a session or an APIError. Both
 * exchange() and signIn() build a body with encodeBody() and pass it to requestSession(), which
 * sends it through post() and has interpretSessionReply() judge the status and body. logout()
 * takes the same post() but drops the answer. The coroutines work on copies of the client's
 * members, so a request can outlive the client that began it.
 */
#include "accounts/AuthAPIClient.h"

#include "platform/TransferError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace quorvanta {

QString AuthAPIClient::APIError::message() const
{
    switch (kind) {
    case Kind::Http:
        return QStringLiteral("The account server returned HTTP %1.").arg(status);
    case Kind::Revoked:
        return QStringLiteral("Sign-in was rejected. Try again.");
    case Kind::Unreachable:
        return QStringLiteral("The account server could not be reached.");
    case Kind::BadResponse:
        return QStringLiteral("The account server returned an unreadable response.");
    }
    // Reached only for a kind that none of the cases names.
    return {};
}

// The base is not checked here; post() answers Unreachable for one that is invalid or has no host.
AuthAPIClient::AuthAPIClient(QUrl base, QNetworkAccessManager *network, std::chrono::milliseconds timeout)
    : m_base(std::move(base))
    , m_network(network)
    , m_timeout(timeout)
{
}

// Writes one flat object of string values in the order given, so {{"a", "1"}, {"b", "2"}} becomes
// {"a":"1","b":"2"}. Repeated keys are not merged, and an empty list gives {}.
QByteArray AuthAPIClient::encodeBody(const std::initializer_list<std::pair<QString, QString>> &fields)
{
    // QJsonObject sorts its keys; the server gets them in the documented order instead.
    auto quoted = [](const QString &text) {
        // Wrapping the text in an array lets Qt do the escaping. For ab the compact form is
        // ["ab"], 6 bytes, and mid(1, 4) leaves "ab" with its quotes.
        QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2); // strip the brackets, keep the escaped string
    };
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, value] : fields) {
        if (!first)
            out += ',';
        first = false;
        out += quoted(key) + ':' + quoted(value);
    }
    out += '}';
    return out;
}

// Gives nullopt unless the body is a JSON object whose token is a string; other keys are ignored.
std::optional<AuthAPIClient::Session> AuthAPIClient::decodeSession(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue token = object.value(QLatin1String("token"));
    if (!token.isString())
        return std::nullopt;
    Session session{token.toString(), std::nullopt};
    // The email is optional: a missing or null one leaves it unset, but any other non-string, such
    // as a number, rejects the whole session.
    const QJsonValue email = object.value(QLatin1String("email"));
    if (email.isString())
        session.email = email.toString();
    else if (!email.isUndefined() && !email.isNull())
        return std::nullopt;
    return session;
}

// Only 200 can yield a session; even a 201 becomes an Http error carrying 201. The other kinds
// carry status 0, since their messages never show it.
std::expected<AuthAPIClient::Session, AuthAPIClient::APIError>
AuthAPIClient::interpretSessionReply(int status, const QByteArray &body)
{
    if (status == 200) {
        if (auto session = decodeSession(body))
            return *session;
        return std::unexpected(APIError{APIError::Kind::BadResponse, 0});
    }
    if (status == 401)
        return std::unexpected(APIError{APIError::Kind::Revoked, 0});
    return std::unexpected(APIError{APIError::Kind::Http, status});
}

// Fails only with Unreachable or BadResponse. Judging the status is left to the caller, which gets
// it in the Reply together with the body.
QCoro::Task<std::expected<AuthAPIClient::Reply, AuthAPIClient::APIError>>
AuthAPIClient::post(QString path, QByteArray body) const
{
    // Copies only: the client may be gone by the time the reply arrives.
    const QPointer<QNetworkAccessManager> network = m_network;
    const std::chrono::milliseconds timeout = m_timeout;
    QUrl url = m_base;
    if (!network || !url.isValid() || url.host().isEmpty())
        co_return std::unexpected(APIError{APIError::Kind::Unreachable, 0});
    // This replaces the base's whole path: with a base path of /api, a request for /v1/auth/logout
    // goes to /v1/auth/logout.
    url.setPath(path);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QPointer<QNetworkReply> reply = network->post(request, body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(), [](QNetworkReply *r) {
        if (r)
            r->deleteLater();
    });

    // Our own timer bounds the whole request, not just a pause between bytes.
    QTimer deadline;
    // The timer lives in the coroutine frame, so it keeps running across the await and is gone
    // once the coroutine ends. When it fires, abort() finishes the reply, which resumes the await
    // below.
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.data(), &QNetworkReply::abort);
    deadline.start(timeout);

    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        co_return std::unexpected(APIError{APIError::Kind::Unreachable, 0});

    // A transfer that failed has no answer in it, even when the status line came before our time-out or a
    // dropped connection cut the body: a cut 200 is not an unreadable session, nor a cut 401 a rejection.
    const QNetworkReply::NetworkError error = reply->error();
    // Qt sets an error for HTTP statuses such as 401 too, so an error alone must not end the
    // request here.
    if (isTransferError(error))
        co_return std::unexpected(APIError{APIError::Kind::Unreachable, 0});

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // With no HTTP status, an error means nothing usable arrived, while a clean finish means
    // something answered without speaking HTTP.
    if (!status.isValid()) {
        if (error != QNetworkReply::NoError)
            co_return std::unexpected(APIError{APIError::Kind::Unreachable, 0});
        co_return std::unexpected(APIError{APIError::Kind::BadResponse, 0});
    }
    // Read before the length check, which needs the received size. readAll() drains the reply, so
    // these bytes are kept for the result.
    QByteArray received = reply->readAll();
    if (isCutShort(*reply, received.size()))
        co_return std::unexpected(APIError{APIError::Kind::Unreachable, 0});
    co_return Reply{std::move(received), status.toInt()};
}

QCoro::Task<std::expected<AuthAPIClient::Session, AuthAPIClient::APIError>>
AuthAPIClient::requestSession(QString path, QByteArray body) const
{
    // QCoro tasks start running at the call, so this copy is taken while the client still exists.
    // After the await only the copy is used, never this.
    const AuthAPIClient self = *this;
    auto reply = co_await self.post(std::move(path), std::move(body));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return interpretSessionReply(reply->status, reply->body);
}

// The provider is fixed to google here, unlike in signIn(). This is no coroutine itself: it
// returns the task of requestSession().
QCoro::Task<std::expected<AuthAPIClient::Session, AuthAPIClient::APIError>>
AuthAPIClient::exchange(QString code, QString codeVerifier, QString redirectUri, QString nonce) const
{
    return requestSession(QStringLiteral("/v1/auth/exchange"),
                          encodeBody({{QStringLiteral("provider"), QStringLiteral("google")},
                                      {QStringLiteral("code"), code},
                                      {QStringLiteral("code_verifier"), codeVerifier},
                                      {QStringLiteral("redirect_uri"), redirectUri},
                                      {QStringLiteral("nonce"), nonce}}));
}

QCoro::Task<std::expected<AuthAPIClient::Session, AuthAPIClient::APIError>>
AuthAPIClient::signIn(QString provider, QString idToken, std::optional<QString> nonce) const
{
    // Without a nonce the key is left out altogether, whereas an empty nonce is still sent as
    // "nonce":"".
    const QByteArray body = nonce ? encodeBody({{QStringLiteral("provider"), provider},
                                                {QStringLiteral("id_token"), idToken},
                                                {QStringLiteral("nonce"), *nonce}})
                                  : encodeBody({{QStringLiteral("provider"), provider},
                                                {QStringLiteral("id_token"), idToken}});
    return requestSession(QStringLiteral("/v1/auth/signin"), body);
}

QCoro::Task<std::expected<void, AuthAPIClient::APIError>> AuthAPIClient::logout(QString token) const
{
    return postIgnoringReply(QStringLiteral("/v1/auth/logout"), encodeBody({{QStringLiteral("token"), token}}));
}

// Whatever status post() hands back counts as success, a 500 included; the caller sees an error
// only when post() itself fails.
QCoro::Task<std::expected<void, AuthAPIClient::APIError>> AuthAPIClient::postIgnoringReply(QString path,
                                                                                          QByteArray body) const
{
    const AuthAPIClient self = *this;
    auto reply = co_await self.post(std::move(path), std::move(body));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return {};
}

} // namespace quorvanta
