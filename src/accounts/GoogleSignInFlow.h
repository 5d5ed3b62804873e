#pragma once

#include "accounts/LoopbackListener.h"
#include "accounts/SignInFlowError.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>

namespace quorvanta {

class UrlOpener;

// The browser leg of Google sign-in: the authorization-code flow with PKCE, its redirect caught on
// 127.0.0.1. Hands back what the account server needs to redeem the code; talks to no server itself.
// Make one per attempt and run it once.
class GoogleSignInFlow
{
public:
    struct Result
    {
        QString code;
        QString codeVerifier;
        QString redirectUri;
        QString nonce;
        bool operator==(const Result &) const = default;
    };

    struct Options
    {
        // Origin of the authorization endpoint (deployment setting), for example https://accounts.google.com.
        QUrl authorization;
        std::chrono::milliseconds deadline = LoopbackListener::defaultDeadline;
        // 0: a port chosen by the system.
        quint16 port = 0;
    };

    // Pages shown in the browser after the redirect.
    static const QString successPage;
    static const QString failurePage;

    GoogleSignInFlow(UrlOpener &opener, Options options);

    // Waits for the redirect (or the deadline) and returns the code, verifier, redirect URI and nonce.
    QCoro::Task<std::expected<Result, SignInFlowError>> run(QString clientId);

    // Stops listening at once; the wait then ends with the time-out at the deadline.
    void cancel();

    // The authorization URL for one attempt, query items in the documented order.
    static QUrl authorizationUrl(const QUrl &authorization, const QString &clientId, const QString &redirectUri,
                                 const QString &state, const QString &nonce, const QString &challenge);
    static QString redirectUri(quint16 port);

private:
    UrlOpener &m_opener;
    Options m_options;
    QPointer<LoopbackListener> m_listener;
};

} // namespace quorvanta
