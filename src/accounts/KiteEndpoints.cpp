/*
 * Decides which addresses Kite requests go to: fromSettings takes each base from the settings if
 * isAcceptableBase passes it, else the built-in default, and loginPage and sessionEndpoint put
 * their fixed paths on those bases.
 */
#include "accounts/KiteEndpoints.h"

#include "core/SettingsStore.h"

#include <QHostAddress>

namespace quorvanta {

namespace {

QUrl withPath(QUrl base, const QString &path)
{
    // Replaces the base's own path instead of extending it: a base ending in /x gives
    // /session/token, not /x/session/token.
    base.setPath(path);
    base.setQuery(QString());
    base.setFragment(QString());
    return base;
}

QUrl configured(const SettingsStore &settings, const char *key, const QUrl &fallback)
{
    const QVariant value = settings.value(QLatin1StringView(key));
    // A value of another type is not converted; the default is used.
    if (value.typeId() != QMetaType::QString)
        return fallback;
    const QUrl url(value.toString().trimmed(), QUrl::StrictMode);
    return KiteEndpoints::isAcceptableBase(url) ? url : fallback;
}

} // namespace

KiteEndpoints KiteEndpoints::defaults()
{
    return {QUrl(QStringLiteral("https://kite.zerodha.com")), QUrl(QStringLiteral("https://api.kite.trade"))};
}

KiteEndpoints KiteEndpoints::fromSettings(const SettingsStore &settings)
{
    const KiteEndpoints fallback = defaults();
    return {configured(settings, loginSetting, fallback.loginBase), configured(settings, apiSetting, fallback.apiBase)};
}

bool KiteEndpoints::isAcceptableBase(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("https"))
        return true;
    if (scheme != QLatin1StringView("http"))
        return false;
    if (url.host() == QLatin1StringView("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QUrl KiteEndpoints::loginPage() const
{
    return withPath(loginBase, QStringLiteral("/connect/login"));
}

QUrl KiteEndpoints::sessionEndpoint() const
{
    return withPath(apiBase, QStringLiteral("/session/token"));
}

} // namespace quorvanta
