/*
 * Turns control operations into HTTP requests to the core on the loopback address and sorts the
 * replies into values and errors. A call is encoded, checked and built by prepare() and
 * makeRequest(), sent through ControlSession::performAway, and judged there by a `settle` function
 * that looks at transport, status and body. Failures come back as the error side of std::expected
 * at each of these steps. The client itself holds just the token, port and cancel token, which are
 * copied into each request.
 */
#include "control/BridgeClient.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkRequest>

namespace quorvanta {

namespace {

// `drop` maps a scope to the names to remove from it and is written as an object of arrays: the
// scope "a" with "x" and "y" becomes {"drop": {"a": ["x", "y"]}}.
struct RuntimeConfigBody
{
    std::optional<QList<BridgeClient::RuntimeConfigBlock>> set;
    std::optional<QMap<QString, QStringList>> drop;

    void toJson(JsonObjectWriter &w) const
    {
        w.put(QLatin1StringView("set"), set);
        if (drop) {
            QJsonObject scopes;
            for (auto it = drop->constBegin(); it != drop->constEnd(); ++it)
                scopes.insert(it.key(), QJsonArray::fromStringList(it.value()));
            w.put(QLatin1StringView("drop"), scopes);
        }
    }
};

struct NewsFeedBody
{
    QString url;
    bool enabled = false;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(QLatin1StringView("url"), url);
        w.put(QLatin1StringView("enabled"), enabled);
    }
};

// A missing key reads as an undefined value in Qt, so it ends as nullopt just like a member of
// another type.
std::optional<QString> stringMember(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

} // namespace

void BridgeClient::RuntimeConfigBlock::toJson(JsonObjectWriter &w) const
{
    w.put(QLatin1StringView("scope"), scope);
    QJsonObject v;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        v.insert(it.key(), it.value());
    w.put(QLatin1StringView("values"), v);
}

BridgeClient::BridgeClient(QString token, CorePort port) : m_token(std::move(token)), m_port(port) {}

QString BridgeClient::base() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port.number());
}

// Leaves this client as it is; only requests made through the copy carry the given token, as
// makeRequest() puts m_cancel into each one.
BridgeClient BridgeClient::withCancel(CancelToken cancel) const
{
    BridgeClient copy = *this;
    copy.m_cancel = std::move(cancel);
    return copy;
}

// Builds a request without sending it. Query names are checked against the operation's own list
// first, then the address is put together, and the token is attached only once that address has
// proved valid.
std::expected<ControlRequest, BridgeError> BridgeClient::makeRequest(ControlOperation operation, const Query &query,
                                                                     std::optional<QByteArray> body,
                                                                     std::optional<double> timeout) const
{
    const ControlOperation::Spec &spec = operation.spec();

    // All unknown names are gathered before failing, so one error names them all.
    QStringList refused;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it) {
        if (!spec.query.contains(it.key()))
            refused.append(it.key()); // QMap keeps them in ascending order
    }
    if (!refused.isEmpty())
        return std::unexpected(BridgeError::badQuery(refused.join(QStringLiteral(", "))
                                                     + QStringLiteral(" is not accepted by ") + operation.name()));

    // Names and values are percent-encoded here, everything but the unreserved characters, so that a "+"
    // reaches the core as "+" and never as a space.
    QByteArray encoded = base().toLatin1() + spec.path.latin1();
    if (!query.isEmpty()) {
        QByteArray items;
        for (auto it = query.constBegin(); it != query.constEnd(); ++it) {
            if (!items.isEmpty())
                items += '&';
            items += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
        }
        encoded += '?' + items;
    }
    // The text is already encoded, so it is parsed as such and not encoded a second time: "a+b"
    // went in as "a%2Bb" and stays so.
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    // The port is read back from the parsed address, so a text that parses to another port is
    // refused before the token goes into a header.
    if (!url.isValid() || url.port() != m_port.number())
        return std::unexpected(BridgeError::transport(QStringLiteral("could not construct URL for ") + spec.path));

    // A caller's timeout wins; otherwise the operation's own applies. The chosen value travels in
    // the request, where the callers read it for their error text.
    ControlRequest out{operation, spec.method, m_port, QNetworkRequest(url), std::nullopt, timeout.value_or(spec.timeout),
                       m_cancel};
    out.request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    if (body) {
        out.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        out.body = std::move(*body);
    }
    return out;
}

// Looks for a readable reason in a failed reply: first "detail", then "error" as text, then
// "detail" and "message" inside an "error" object. {"error": {"message": "busy"}} gives "busy". A
// body that is not a JSON object gives nullopt, so the status alone has to do.
std::optional<QString> BridgeClient::errorDetail(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    if (auto detail = stringMember(object, QLatin1StringView("detail")))
        return detail;
    const QJsonValue inner = object.value(QLatin1StringView("error"));
    if (inner.isString())
        return inner.toString();
    if (inner.isObject()) {
        const QJsonObject e = inner.toObject();
        if (auto detail = stringMember(e, QLatin1StringView("detail")))
            return detail;
        return stringMember(e, QLatin1StringView("message"));
    }
    return std::nullopt;
}

// Only a timeout is replaced, by an error that carries the seconds waited; any other failure
// passes through unchanged.
ControlError BridgeClient::sortFailure(ControlError error, double timeoutSeconds)
{
    if (const PlatformError *p = error.platform(); p && p->kind == PlatformError::Kind::timedOut)
        return BridgeError::timedOut(timeoutSeconds);
    return error;
}

// `body` has three cases: absent for a call without one, bytes that were encoded, or the error
// from encoding them. An encoding error is returned before any request is built.
BridgeClient::Prepared BridgeClient::prepare(ControlOperation operation, const Query &query,
                                             std::optional<std::expected<QByteArray, EncodeError>> body,
                                             std::optional<double> timeout) const
{
    std::optional<QByteArray> bytes;
    if (body) {
        if (!*body)
            return std::unexpected(ControlError(std::move(body->error())));
        bytes = std::move(**body);
    }
    auto request = makeRequest(operation, query, std::move(bytes), timeout);
    if (!request)
        return std::unexpected(ControlError(std::move(request.error())));
    return std::move(*request);
}

// The shared path for calls of any reply type: `decode` makes the value and hides its type. A
// request that failed in prepare() is returned here without being sent. With `accepts400`, a reply
// of status 400 is decoded like a 200 instead of becoming an error.
QCoro::Task<std::expected<BridgeClient::AnyValue, ControlError>> BridgeClient::receiveAny(Prepared request,
                                                                                        bool accepts400,
                                                                                        AnyDecode decode)
{
    if (!request)
        co_return std::unexpected(std::move(request.error()));
    // Read now, since the request is moved away below; settle keeps its own copy.
    const double timeout = request->timeout;
    auto settle = [timeout, accepts400, decode](ControlSession::Outcome raw) -> std::expected<AnyValue, ControlError> {
        if (!raw)
            return std::unexpected(sortFailure(std::move(raw.error()), timeout));
        if (raw->status != 200 && !(accepts400 && raw->status == 400))
            return std::unexpected(ControlError(BridgeError::fromStatus(raw->status, errorDetail(raw->body))));
        AnyReply value = decode(raw->body);
        if (!value)
            return std::unexpected(ControlError(std::move(value.error())));
        return std::move(*value);
    };
    auto call = ControlSession::performAway<AnyValue>(std::move(*request), std::move(settle));
    co_return co_await std::move(call);
}

// An error means that no usable answer came; false means that the core answered but its reply said
// not ok.
BridgeClient::Result<bool> BridgeClient::requestShutdown(double timeoutSeconds) const
{
    auto reply = post<Resp>(ControlOperation::shutdownRequest, Bodyless{}, timeoutSeconds);
    auto resp = co_await std::move(reply);
    if (!resp)
        co_return std::unexpected(std::move(resp.error()));
    co_return resp->ok;
}

// Status 400 counts as a result here and is returned with its status beside the object, so the
// caller must look at the status. The client is not used after the request is built.
BridgeClient::Result<PlanningResult> BridgeClient::computePlanning(QByteArray body) const
{
    auto request = makeRequest(ControlOperation::planningCompute, {}, std::move(body));
    if (!request)
        co_return std::unexpected(ControlError(std::move(request.error())));
    // A timeout is passed on as the transfer's own error here, not as BridgeError::timeout.
    auto settle = [](ControlSession::Outcome raw) -> std::expected<PlanningResult, ControlError> {
        if (!raw)
            return std::unexpected(std::move(raw.error()));
        // The body is parsed before the status is looked at, so a reply that is not JSON ends as a
        // json error whatever its status.
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(raw->body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return std::unexpected(
                ControlError(PlatformError{PlatformError::Kind::json, parseError.error, parseError.errorString()}));
        if (!doc.isObject())
            return std::unexpected(
                ControlError(BridgeError::decoding(QStringLiteral("planning response is not an object"))));
        if (raw->status == 200 || raw->status == 400)
            return PlanningResult{raw->status, doc.object()};
        return std::unexpected(ControlError(BridgeError::fromStatus(raw->status, errorDetail(raw->body))));
    };
    auto call = ControlSession::performAway<PlanningResult>(std::move(*request), std::move(settle));
    co_return co_await std::move(call);
}

// Succeeds only if the transfer worked, the status was 200 and the acknowledgement said ok. Empty
// arguments are left unset in the body instead of being filled in as empty collections.
BridgeClient::Result<void> BridgeClient::updateRuntimeConfig(QList<RuntimeConfigBlock> set,
                                                             QMap<QString, QStringList> drop) const
{
    RuntimeConfigBody body;
    if (!set.isEmpty())
        body.set = set;
    if (!drop.isEmpty())
        body.drop = drop;
    auto bytes = encodeJson(body);
    if (!bytes)
        co_return std::unexpected(ControlError(bytes.error()));
    auto request = makeRequest(ControlOperation::runtimeConfig, {}, std::move(*bytes));
    if (!request)
        co_return std::unexpected(ControlError(std::move(request.error())));
    const double timeout = request->timeout;
    // The bool is only a marker that all the checks passed; it is dropped below, where success
    // becomes an empty result.
    auto settle = [timeout](ControlSession::Outcome raw) -> std::expected<bool, ControlError> {
        if (!raw)
            return std::unexpected(sortFailure(std::move(raw.error()), timeout));
        if (raw->status != 200)
            return std::unexpected(ControlError(BridgeError::fromStatus(raw->status, errorDetail(raw->body))));
        auto ack = decode<Ack>(raw->body);
        if (!ack)
            return std::unexpected(ControlError(std::move(ack.error())));
        // The core answered but did not take the settings: that is not a success.
        if (!ack->ok)
            return std::unexpected(ControlError(BridgeError::server(200, errorDetail(raw->body))));
        return true;
    };
    auto call = ControlSession::performAway<bool>(std::move(*request), std::move(settle));
    auto done = co_await std::move(call);
    if (!done)
        co_return std::unexpected(std::move(done.error()));
    co_return {};
}

// As with the shutdown request, false is an answer from the core and not a failure of the call.
BridgeClient::Result<bool> BridgeClient::clearChatHistory() const
{
    auto task = call<Resp>(ControlOperation::chatHistoryClear);
    auto resp = co_await std::move(task);
    if (!resp)
        co_return std::unexpected(std::move(resp.error()));
    co_return resp->ok;
}

BridgeClient::Result<bool> BridgeClient::deleteProfile() const
{
    auto task = call<Resp>(ControlOperation::profileDelete);
    auto resp = co_await std::move(task);
    if (!resp)
        co_return std::unexpected(std::move(resp.error()));
    co_return resp->ok;
}

BridgeClient::Result<bool> BridgeClient::setNewsFeed(QString url, bool enabled) const
{
    // The body is a local of the coroutine, so it stays alive across the wait below.
    const NewsFeedBody body{std::move(url), enabled};
    auto task = post<Resp>(ControlOperation::newsFeedSet, body);
    auto resp = co_await std::move(task);
    if (!resp)
        co_return std::unexpected(std::move(resp.error()));
    co_return resp->ok;
}

} // namespace quorvanta
