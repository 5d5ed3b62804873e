/*
 * Takes a Kite login from the browser to a broker session, ends that session on logout, and works
 * out when a token goes stale. captureRequestToken opens the page from loginURL and waits for a
 * local listener to catch the redirect; exchangeToken then trades the request token for a Session,
 * whose user id pinAccount can store in the keyring. Both broker requests run through send, which
 * folds every network outcome into a BrokerReply. No state is kept here between steps: the caller
 * carries each result to the next, and the issue time lives in the settings store.
 */
#include "accounts/KiteLogin.h"

#include "accounts/KiteRedirectListener.h"
#include "accounts/Venue.h"
#include "core/SettingsStore.h"
#include "platform/TransferError.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace quorvanta {

namespace {

// Sent with both the token exchange and the logout. loginURL writes its own "3" for the v
// parameter, so a change of version has to be made in both places.
const QByteArray kVersionHeader = QByteArrayLiteral("X-Kite-Version");
const QByteArray kVersion = QByteArrayLiteral("3");

// What came back from one request to the broker.
struct BrokerReply
{
    bool reached = true;   // false: no answer at all
    QString failure;       // why it was not reached
    int status = 0;        // the HTTP status; 0 when the answer was not HTTP
    QByteArray body;
};

// The texts of the values a failure text must never carry, removed (raw and in the forms a URL gives them).
QString scrubbed(QString text, std::initializer_list<QString> secrets)
{
    for (const QString &secret : secrets) {
        // QString::replace matches an empty search text at every position, so an empty secret
        // would scatter the marker through the whole message.
        if (secret.isEmpty())
            continue;
        for (const QString &form : {secret, KiteLogin::percentEncoded(secret),
                                    QString::fromUtf8(QUrl::toPercentEncoding(secret))}) {
            text.replace(form, QStringLiteral("[redacted]"));
        }
    }
    return text;
}

QCoro::Task<BrokerReply> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                              QByteArray body, std::chrono::milliseconds timeout)
{
    BrokerReply out;
    if (!network) {
        out.reached = false;
        out.failure = QStringLiteral("no network access");
        co_return out;
    }
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    std::unique_ptr<QNetworkReply> reply(network->sendCustomRequest(request, verb, body));
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // abort() makes the reply emit finished, which is what resumes the co_await below. The flag is
    // set first so that the outcome is reported as a time-out and not as the cancelled transfer Qt
    // records.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        r->abort();
    });
    timer.start(timeout);
    // A reply that has already finished will not emit the signal again, so awaiting it
    // unconditionally could suspend for good.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    timer.stop();

    // A transfer cut short (our time-out, a dropped connection) is no answer, even after a status line came.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        out.reached = false;
        out.failure = QStringLiteral("The request timed out.");
    } else if (isTransferError(reply->error())) {
        out.reached = false;
        // Tested before the general error check because Qt also sets an error for HTTP refusals: a
        // 403 has to reach the callers as a status with its body, since logout and exchangeToken
        // both read meaning from it.
        out.failure = reply->errorString();
    } else if (status.isValid()) {
        out.body = reply->readAll();
        if (isCutShort(*reply, out.body.size())) {
            out.reached = false;
            out.failure = cutShortText();
            // Dropped so that no caller parses half a payload.
            out.body.clear();
        } else {
            out.status = status.toInt();
        }
    } else if (reply->error() != QNetworkReply::NoError) {
        out.reached = false;
        out.failure = reply->errorString();
    } else {
        out.body = reply->readAll(); // an answer, but not HTTP
    }
    co_return out;
}

} // namespace

// The address the user registers with the broker, quoted in the timedOut text. A different port in
// Options moves the listener but does not change this string.
QString KiteLogin::redirectURL()
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(redirectPort) + QStringLiteral("/kite");
}

// What detail holds depends on the kind: the broker's own words for kite, the network failure for
// transport, and the full login link for noBrowser, so the user can open it by hand.
QString KiteLogin::LoginError::message() const
{
    switch (kind) {
    case Kind::kite:
        return detail;
    case Kind::transport:
        return QStringLiteral("Could not reach Kite: ") + detail;
    case Kind::portBusy:
        return QStringLiteral("Port ") + QString::number(redirectPort)
               + QStringLiteral(" is already in use, so the redirect cannot be caught. Close whatever is using it, "
                                "or paste the request_token manually below.");
    case Kind::timedOut:
        return QStringLiteral("The browser never came back. If the login page loaded but the redirect failed, check "
                              "that the Redirect URL registered at ")
               + developerConsoleHost(Venue::zerodhaKite) + QStringLiteral(" is exactly ") + redirectURL()
               + QLatin1Char('.');
    case Kind::missingUserID:
        return QStringLiteral("Kite returned no account id, so this computer cannot be bound to one.");
    case Kind::missingAccessToken:
        return QStringLiteral("Kite returned no access token, so there is nothing to save. Log in again.");
    case Kind::noBrowser:
        return QStringLiteral("No browser could be opened for the Kite login. Open this link in a browser yourself, "
                              "log in, then paste the request_token from the address it lands on below: ")
               + detail;
    }
    return detail;
}

QString KiteLogin::DisconnectError::message() const
{
    switch (kind) {
    case Kind::transport:
        return QStringLiteral("Could not reach Kite: ") + detail;
    case Kind::refused:
        return QStringLiteral("Kite refused the logout (HTTP ") + QString::number(status) + QStringLiteral(").");
    }
    return detail;
}

QString KiteLogin::PinError::message() const
{
    if (kind == Kind::keyring)
        return keyring.message();
    return LoginError::of(LoginError::Kind::missingUserID).message();
}

// Returns nullopt for a blank key, which captureRequestToken reports as an error before it opens a
// port or a browser.
std::optional<QUrl> KiteLogin::loginURL(const QString &apiKey, const KiteEndpoints &endpoints)
{
    const QString key = apiKey.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    QUrl url = endpoints.loginPage();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QStringLiteral("3"));
    // Encoded before it goes in because QUrlQuery leaves a plus sign as it is, and a server may
    // read that as a space: a key "a+b" has to travel as "a%2Bb".
    query.addQueryItem(QStringLiteral("api_key"), QString::fromUtf8(QUrl::toPercentEncoding(key)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QCoro::Task<std::expected<QString, KiteLogin::LoginError>> KiteLogin::captureRequestToken(QString apiKey,
                                                                                        Options options,
                                                                                        std::stop_token stop)
{
    const std::optional<QUrl> url = loginURL(apiKey, options.endpoints);
    if (!url)
        co_return std::unexpected(LoginError::transport(QStringLiteral("no API key")));

    // Listening starts before the browser is opened, so a quick redirect finds the port ready and
    // a busy port is reported without sending the user to a login that could not be caught.
    auto listener = std::make_unique<KiteRedirectListener>(options.redirectPort, options.redirectDeadline);
    if (!listener->listen())
        co_return std::unexpected(LoginError::of(LoginError::Kind::portBusy));

    auto cancelListener = [l = QPointer<KiteRedirectListener>(listener.get())] {
        if (l)
            l->cancel();
    };
    // Declared after the listener, so it is destroyed first on every way out. The callback runs on
    // whichever thread requests the stop, or inside emplace if the stop was requested earlier.
    std::optional<std::stop_callback<decltype(cancelListener)>> onStop;
    if (stop.stop_possible())
        onStop.emplace(stop, cancelListener);

    // Without an openURL nothing is opened and the wait simply goes on.
    if (options.openURL && !options.openURL(*url)) {
        listener->cancel();
        co_return std::unexpected(LoginError{LoginError::Kind::noBrowser, url->toString(QUrl::FullyEncoded)});
    }
    // The result may be there already, in which case finished has been emitted and awaiting it
    // would never resume. The dereference below relies on the listener setting its result before
    // it signals.
    if (!listener->result())
        co_await qCoro(listener.get(), &KiteRedirectListener::finished);
    // Unregisters the callback, waiting for one in progress on another thread, before the listener
    // is destroyed.
    onStop.reset();
    co_return *listener->result();
}

// Reads one HTTP request line. "GET /kite?request_token=abc&status=success HTTP/1.1" gives the
// token abc, while a browser's extra "GET /favicon.ico HTTP/1.1" has none of the expected items
// and leaves the outcome at waiting. A token wins over a message, and a message over a bare
// status=error.
KiteLogin::RedirectOutcome KiteLogin::parseRedirect(const QString &requestLine)
{
    const RedirectOutcome waiting;
    const QStringList pieces = requestLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2 || pieces.at(0) != QLatin1StringView("GET"))
        return waiting;
    const QUrl target(pieces.at(1), QUrl::StrictMode);
    if (!target.isValid())
        return waiting;

    QHash<QString, QString> items;
    const QUrlQuery query(target);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // The first of several items with the same name counts; later ones are ignored.
        if (!items.contains(name))
            items.insert(name, value);
    }
    const QString token = items.value(QStringLiteral("request_token"));
    if (!token.isEmpty())
        return {RedirectOutcome::Kind::token, token, std::nullopt};
    const QString message = items.value(QStringLiteral("message"));
    if (!message.isEmpty())
        return {RedirectOutcome::Kind::failure, {}, LoginError::kite(message)};
    if (items.value(QStringLiteral("status")) == QLatin1StringView("error"))
        return {RedirectOutcome::Kind::failure, {}, LoginError::kite(QStringLiteral("Kite refused the login."))};
    return waiting;
}

// Lowercase hex SHA-256 over the three values joined without separators, in this order: "ab", "cd"
// and "ef" hash as "abcdef". Values are used exactly as passed, so the key and token hashed must
// be the same strings that exchangeToken sends.
QString KiteLogin::checksum(const QString &apiKey, const QString &requestToken, const QString &apiSecret)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData((apiKey + requestToken + apiSecret).toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<std::expected<KiteLogin::Session, KiteLogin::LoginError>>
KiteLogin::exchangeToken(QString apiKey, QString apiSecret, QString requestToken, Options options)
{
    QNetworkRequest request(options.endpoints.sessionEndpoint());
    request.setRawHeader(kVersionHeader, kVersion);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QString form = QStringLiteral("api_key=") + percentEncoded(apiKey) + QStringLiteral("&request_token=")
                         + percentEncoded(requestToken) + QStringLiteral("&checksum=")
                         + percentEncoded(checksum(apiKey, requestToken, apiSecret));

    const BrokerReply reply = co_await send(options.network, request, QByteArrayLiteral("POST"), form.toUtf8(),
                                            options.exchangeTimeout);
    // The secret itself is never sent, only its checksum, but both values are still removed from
    // the text before it can be shown.
    if (!reply.reached)
        co_return std::unexpected(LoginError::transport(scrubbed(reply.failure, {apiSecret, requestToken})));

    // The payload: "status" required; "message" and "data" optional; data needs both of its keys.
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    const QJsonObject payload = doc.object();
    const bool decoded = doc.isObject() && payload.value(QStringLiteral("status")).isString();
    if (decoded) {
        const QJsonValue message = payload.value(QStringLiteral("message"));
        const QJsonValue data = payload.value(QStringLiteral("data"));
        const bool messageOk = message.isUndefined() || message.isNull() || message.isString();
        const QJsonObject fields = data.toObject();
        const bool dataPresent = data.isObject();
        const bool dataOk = data.isUndefined() || data.isNull()
                            || (dataPresent && fields.value(QStringLiteral("access_token")).isString()
                                && fields.value(QStringLiteral("user_id")).isString());
        // A payload with a field of the wrong type is treated like one that is not JSON: its
        // message is not used and the HTTP status is reported. So a 403 with a string message
        // gives that message, and a 502 with an HTML page gives "Kite returned HTTP 502".
        if (messageOk && dataOk) {
            if (reply.status == 200 && payload.value(QStringLiteral("status")).toString() == QLatin1StringView("success")
                && dataPresent) {
                Session session{fields.value(QStringLiteral("access_token")).toString(),
                                fields.value(QStringLiteral("user_id")).toString()};
                // Trimming is only for the test; the session keeps both values as received. When
                // both are blank, the missing token is the one reported.
                if (session.accessToken.trimmed().isEmpty())
                    co_return std::unexpected(LoginError::of(LoginError::Kind::missingAccessToken));
                if (session.userID.trimmed().isEmpty())
                    co_return std::unexpected(LoginError::of(LoginError::Kind::missingUserID));
                co_return session;
            }
            if (message.isString())
                co_return std::unexpected(LoginError::kite(scrubbed(message.toString(), {apiSecret})));
        }
    }
    co_return std::unexpected(LoginError::kite(QStringLiteral("Kite returned HTTP ") + QString::number(reply.status)));
}

QCoro::Task<std::expected<void, KiteLogin::DisconnectError>>
KiteLogin::logout(QString apiKey, QString accessToken, QNetworkAccessManager *network, KiteEndpoints endpoints,
                  std::chrono::milliseconds timeout)
{
    QUrl url = endpoints.sessionEndpoint();
    // Already encoded by percentEncoded; strict mode takes the escapes as they are instead of
    // repairing them.
    url.setQuery(QStringLiteral("api_key=") + percentEncoded(apiKey) + QStringLiteral("&access_token=")
                     + percentEncoded(accessToken),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader(kVersionHeader, kVersion);
    request.setRawHeader(QByteArrayLiteral("Authorization"),
                         QByteArrayLiteral("token ") + apiKey.toUtf8() + ':' + accessToken.toUtf8());

    const BrokerReply reply = co_await send(network, request, QByteArrayLiteral("DELETE"), {}, timeout);
    // Qt's error texts can quote the request URL, and this one carries the token and the key in
    // its query.
    if (!reply.reached)
        co_return std::unexpected(DisconnectError{DisconnectError::Kind::transport,
                                                  scrubbed(reply.failure, {accessToken, apiKey}), 0});
    // Without this check an answer that was not HTTP would be shown as a refusal with "HTTP 0".
    if (reply.status == 0)
        co_return std::unexpected(
            DisconnectError{DisconnectError::Kind::transport, QStringLiteral("non-HTTP response"), 0});
    // A 403 is how Kite answers for a session that is no longer valid, so there is nothing left to
    // log out and it counts as done.
    if (reply.status == 200 || reply.status == 403)
        co_return {};
    co_return std::unexpected(DisconnectError{DisconnectError::Kind::refused, {}, reply.status});
}

// Works on UTF-8 bytes and keeps only letters, digits and - . _ ~ as they are. A plus sign, byte
// 0x2B, becomes "%2B" from its two halves 2 and B; "é", bytes C3 A9, becomes "%C3%A9".
QString KiteLogin::percentEncoded(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        // char may be signed; without the cast a byte above 0x7F could be negative and index
        // outside the hex table.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
                                || byte == '~';
        if (unreserved) {
            out.append(QLatin1Char(char(byte)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[byte >> 4]));
            out.append(QLatin1Char(hex[byte & 0x0F]));
        }
    }
    return out;
}

std::expected<void, KiteLogin::PinError> KiteLogin::pinAccount(BrokerKeyring &keyring, const QString &userID)
{
    const QString id = userID.trimmed();
    // Refused before the keyring is touched, so a blank id cannot overwrite an account pinned
    // earlier.
    if (id.isEmpty())
        return std::unexpected(PinError{PinError::Kind::missingUserID, {}});
    // The value comes first and the account second, the reverse of SessionVault::write.
    if (auto written = keyring.write(id, kitePinnedUserAccount()); !written)
        return std::unexpected(PinError{PinError::Kind::keyring, written.error()});
    return {};
}

// Passing nullopt erases the stored time, after which tokenIssuedAt returns nullopt and
// isTokenFresh is false.
void KiteLogin::recordTokenIssued(SettingsStore &defaults, const std::optional<QDateTime> &issuedAt)
{
    if (issuedAt)
        defaults.setValue(QLatin1StringView(tokenIssuedSetting), *issuedAt);
    else
        defaults.remove(QLatin1StringView(tokenIssuedSetting));
}

std::optional<QDateTime> KiteLogin::tokenIssuedAt(const SettingsStore &defaults)
{
    const QVariant value = defaults.value(QLatin1StringView(tokenIssuedSetting));
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

// The latest 06:00 in India at or before the given moment. At 00:00 UTC on Tuesday it is 05:30 in
// India, before that day's 06:00, so the result is Monday 06:00; at 00:30 UTC it is exactly 06:00
// and the result is that moment.
QDateTime KiteLogin::expiryBoundary(const QDateTime &at)
{
    if (!at.isValid())
        return at;
    const QTimeZone india = indiaTimeZone();
    // The date has to be taken in India's zone: 20:00 UTC on Monday is already 01:30 on Tuesday
    // there.
    const QDate day = at.toTimeZone(india).date();
    const QDateTime candidate(day, QTime(6, 0), india);
    // If no boundary can be built, the moment itself is returned, so isTokenFresh then accepts no
    // token issued before now.
    if (!candidate.isValid())
        return at;
    if (candidate <= at)
        return candidate;
    const QDateTime previous(day.addDays(-1), QTime(6, 0), india);
    return previous.isValid() ? previous : candidate;
}

// Strictly after the given moment: 05:59 in India gives 06:00 the same day, and 06:00 sharp gives
// 06:00 the next day. Together with expiryBoundary this brackets the moment, with the lower end
// included and the upper end not.
QDateTime KiteLogin::nextExpiry(const QDateTime &at)
{
    if (!at.isValid())
        return at;
    const QTimeZone india = indiaTimeZone();
    const QDate day = at.toTimeZone(india).date();
    const QDateTime today(day, QTime(6, 0), india);
    return today > at ? today : QDateTime(day.addDays(1), QTime(6, 0), india);
}

// Freshness depends on the 06:00 boundary, not on age: a token issued at 05:50 in India is stale
// at 06:10, while one issued at 09:00 is still fresh at 05:00 the next day. One issued at exactly
// 06:00 belongs to the new day.
bool KiteLogin::isTokenFresh(const std::optional<QDateTime> &issuedAt, const QDateTime &now)
{
    return issuedAt && issuedAt->isValid() && *issuedAt >= expiryBoundary(now);
}

} // namespace quorvanta
