/*
 * Runs one browser sign-in with PKCE and returns what is needed to exchange the code for tokens.
 * run() starts a loopback listener, opens the authorization page and waits on a shared box; the
 * listener's signals fill that box with a code or an error. The signal handlers and the end of
 * run() use locals and static functions, so they do not depend on the flow object still existing.
 */
#include "accounts/GoogleSignInFlow.h"

#include "accounts/OAuthCallback.h"
#include "accounts/Pkce.h"
#include "accounts/ResumeBox.h"
#include "platform/UrlOpener.h"

#include <QTcpSocket>

#include <memory>
#include <utility>

namespace quorvanta {

using namespace Qt::StringLiterals;

const QString GoogleSignInFlow::successPage = QStringLiteral("Signed in — you can return to Quorvanta now.");
const QString GoogleSignInFlow::failurePage =
    QStringLiteral("Sign-in failed — return to Quorvanta to see why and try again.");

GoogleSignInFlow::GoogleSignInFlow(UrlOpener &opener, Options options)
    : m_opener(opener)
    , m_options(std::move(options))
{
}

QString GoogleSignInFlow::redirectUri(quint16 port)
{
    // The numeric loopback address needs no name lookup, and the port must be the one the listener
    // is bound to or the browser's return will not reach it.
    return QStringLiteral("http://127.0.0.1:%1/callback").arg(port);
}

QUrl GoogleSignInFlow::authorizationUrl(const QUrl &authorization, const QString &clientId,
                                        const QString &redirectUri, const QString &state, const QString &nonce,
                                        const QString &challenge)
{
    const std::pair<const char *, QString> items[] = {
        {"client_id", clientId},
        {"redirect_uri", redirectUri},
        {"response_type", QStringLiteral("code")},
        {"scope", QStringLiteral("openid email profile")},
        {"state", state},
        {"nonce", nonce},
        {"code_challenge", challenge},
        {"code_challenge_method", QStringLiteral("S256")},
    };
    // Everything but the unreserved characters, ':' and '/' is escaped, so a configured value can never
    // add or split a query item.
    QByteArray query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // A client identifier "a&b=c" goes out as "a%26b%3Dc", and the spaces in the scope become
        // "%20".
        query += QByteArray(key) + '=' + QUrl::toPercentEncoding(value, QByteArrayLiteral(":/"));
    }
    QUrl url = authorization;
    // Replaces whatever path the configured URL had, so configuration decides the origin and not
    // the endpoint.
    url.setPath(QStringLiteral("/o/oauth2/v2/auth"));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Acts through the listener alone, so it does nothing while none is held.
void GoogleSignInFlow::cancel()
{
    if (m_listener)
        m_listener->stop();
}

QCoro::Task<std::expected<GoogleSignInFlow::Result, SignInFlowError>> GoogleSignInFlow::run(QString clientId)
{
    // Checked before anything is bound or opened. An identifier that still starts with the
    // placeholder prefix counts as not configured.
    if (clientId.isEmpty() || clientId.startsWith(u"REPLACE_"_s) || !m_options.authorization.isValid())
        co_return std::unexpected(SignInFlowError::notConfigured());

    // The verifier stays in this process until the result is returned; the browser sees only the
    // challenge derived from it.
    const QString verifier = pkceVerifier();
    const QString challenge = pkceChallenge(verifier);
    // The state ties the callback to this attempt: parseOAuthCallback is given it together with
    // the request line. The nonce travels in the page's URL and comes back in the result, so the
    // identity token can be matched to it.
    const QString state = randomUuidText();
    const QString nonce = randomUuidText() + randomUuidText();

    auto *listener = new LoopbackListener(m_options.deadline);
    const auto bound = listener->listen(m_options.port);
    if (!bound) {
        // No handler is connected yet and nobody waits, so the listener is released here and the
        // error returned directly.
        listener->release();
        co_return std::unexpected(SignInFlowError::listener(bound.error()));
    }
    m_listener = listener;

    using Caught = std::expected<std::pair<QString, QString>, SignInFlowError>; // (code, redirect URI)
    // Shared by the handlers and this coroutine, so it lives as long as any of them can still use
    // it.
    auto box = std::make_shared<ResumeBox<Caught>>();

    // With the listener as context object, the connection ends when the listener is destroyed,
    // which keeps the captured pointer valid inside the handler.
    QObject::connect(listener, &LoopbackListener::requestReceived, listener,
                     [listener, box, state](QTcpSocket *connection, const QString &line) {
                         const OAuthCallback verdict = parseOAuthCallback(line, state);
                         switch (verdict.kind) {
                         case OAuthCallback::Kind::NotTheRedirect:
                             // Another request on the port does not end the attempt: its
                             // connection is dropped and the wait goes on.
                             listener->drop(connection);
                             return;
                         case OAuthCallback::Kind::Code:
                             // The reply is handed over before the listener is told to stop, while
                             // the connection is still there to take it.
                             listener->reply(connection, successPage);
                             listener->stop();
                             box->resume(std::pair{verdict.value, redirectUri(listener->port())});
                             return;
                         case OAuthCallback::Kind::Error:
                             // The browser is told the truth; the reason goes to the application.
                             listener->reply(connection, failurePage);
                             listener->stop();
                             box->resume(std::unexpected(SignInFlowError::badCallback(verdict.value)));
                             return;
                         }
                     });
    QObject::connect(listener, &LoopbackListener::failed, listener, [box](const QString &systemText) {
        box->resume(std::unexpected(SignInFlowError::listener(systemText)));
    });
    QObject::connect(listener, &LoopbackListener::deadlineReached, listener, [listener, box] {
        box->resume(std::unexpected(SignInFlowError::timeout()));
        listener->stop();
    });

    if (*bound == 0) {
        // Fills the box before anyone waits on it, as the no-browser case does; the co_await below
        // then picks up the stored answer.
        box->resume(std::unexpected(SignInFlowError::badCallback(u"listener had no port"_s)));
    } else {
        // A desktop that cannot open a browser says so at once; the wait would only end at the deadline.
        const QUrl page = authorizationUrl(m_options.authorization, clientId, redirectUri(*bound), state, nonce,
                                           challenge);
        if (!m_opener.open(page)) {
            listener->stop();
            // The error carries the full page address in encoded form.
            box->resume(std::unexpected(SignInFlowError::noBrowser(page.toString(QUrl::FullyEncoded))));
        }
    }

    // Only locals from here on: this flow object may be gone when the wait ends.
    const QPointer<LoopbackListener> guard(listener);
    Caught caught = co_await box->wait();
    // The listener may have been destroyed during the wait; the QPointer is then null and there is
    // nothing left to release.
    if (guard)
        guard->release();
    if (!caught)
        co_return std::unexpected(caught.error());
    // The redirect URI goes along with the code because OAuth expects the same one again at the
    // token exchange, where the verifier proves that the code was requested here.
    co_return Result{caught->first, verifier, caught->second, nonce};
}

} // namespace quorvanta
