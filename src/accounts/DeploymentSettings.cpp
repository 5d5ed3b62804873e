/*
 * Works out the deployment's server URLs and client identifier from the shipped file and the
 * user's overrides. For each value load() first picks one source, then passes the URLs through
 * checkServerUrl, so a rejected value ends as an empty QUrl and not as an error to the caller.
 */
#include "accounts/DeploymentSettings.h"

#include "core/SettingsStore.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QSettings>

namespace quorvanta {

namespace {

Q_LOGGING_CATEGORY(lcDeployment, "quorvanta.deployment")

QString pick(const QSettings &file, const char *fileKey, const SettingsStore &user, const char *userKey)
{
    // The key's presence decides, not its content: an override set to blank text switches the
    // shipped value off.
    if (user.contains(QLatin1String(userKey)))
        return user.value(QLatin1String(userKey)).toString().trimmed();
    return file.value(QLatin1String(fileKey)).toString().trimmed();
}

// A refused override does not bring back the shipped value, because the source was chosen before
// the check.
QUrl acceptedUrl(const QString &text, const char *what)
{
    if (text.isEmpty())
        return {};
    auto checked = DeploymentSettings::checkServerUrl(text);
    if (!checked) {
        qCWarning(lcDeployment).noquote() << what << "ignored:" << checked.error();
        return {};
    }
    return *checked;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses numeric addresses and looks up no names, so a host name other than
    // localhost gives a null address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

DeploymentSettings DeploymentSettings::load(const QString &iniPath, const SettingsStore &userSettings)
{
    const QSettings file(iniPath, QSettings::IniFormat);
    DeploymentSettings settings;
    settings.accountServer = acceptedUrl(pick(file, "accountServer/baseUrl", userSettings, accountServerKey),
                                         "account server URL");
    settings.googleClientId = pick(file, "google/clientId", userSettings, googleClientIdKey);
    settings.googleAuthorization = acceptedUrl(
        pick(file, "google/authorizationUrl", userSettings, googleAuthorizationKey), "Google authorization URL");
    return settings;
}

std::expected<QUrl, QString> DeploymentSettings::checkServerUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::unexpected(QStringLiteral("not an absolute URL with a host"));
    // A lone "/" is let through because it adds nothing to the origin; the rebuilt URL below
    // leaves it out.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return std::unexpected(QStringLiteral("only a scheme, a host and a port are allowed"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https")
        && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return std::unexpected(QStringLiteral("https is required (plain http only for a loopback host)"));

    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    // port() is -1 when the text named none, and setPort(-1) leaves it unset, so no default port
    // gets written in.
    base.setPort(url.port());
    return base;
}

} // namespace quorvanta
