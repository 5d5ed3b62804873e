/*
 * Sorts a request line into unrelated traffic, a failed sign-in or a usable code, checking path,
 * method, error, state and code in that order and stopping at the first that decides.
 */
#include "accounts/OAuthCallback.h"

#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace quorvanta {

OAuthCallback parseOAuthCallback(const QString &requestLine, const QString &expectedState)
{
    using Kind = OAuthCallback::Kind;
    const QStringList pieces = requestLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return {Kind::NotTheRedirect, {}};

    const QUrl target(pieces.at(1), QUrl::StrictMode);
    if (!target.isValid())
        return {Kind::NotTheRedirect, {}};
    // Compared after decoding and in full: "/callb%61ck" matches, "/callback/" does not.
    if (target.path(QUrl::FullyDecoded) != QLatin1String("/callback"))
        return {Kind::NotTheRedirect, {}};
    if (pieces.at(0) != QLatin1String("GET"))
        return {Kind::Error, QStringLiteral("not a GET")};

    // First occurrence of a name wins; values percent-decoded; a bare name has the empty value.
    QHash<QString, QString> items;
    const QUrlQuery query(target);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!items.contains(name))
            items.insert(name, value);
    }

    // Checked before the state, so "error=denied" without a state yields "denied" rather than
    // "state mismatch".
    if (const auto error = items.constFind(QStringLiteral("error")); error != items.constEnd())
        return {Kind::Error, *error};
    const auto state = items.constFind(QStringLiteral("state"));
    // Comes before the code is read, so a code from another attempt is never returned.
    if (state == items.constEnd() || *state != expectedState)
        return {Kind::Error, QStringLiteral("state mismatch")};
    const QString code = items.value(QStringLiteral("code"));
    if (code.isEmpty())
        return {Kind::Error, QStringLiteral("no code")};
    return {Kind::Code, code};
}

} // namespace quorvanta
