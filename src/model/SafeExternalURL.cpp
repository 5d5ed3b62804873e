#include "model/SafeExternalURL.h"

namespace quorvanta {

std::optional<QUrl> safeExternalURL(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    if (scheme == QLatin1StringView("https"))
        return url;
    QUrl upgraded = url;
    upgraded.setScheme(QStringLiteral("https"));
    if (!upgraded.isValid())
        return url;
    return upgraded;
}

} // namespace quorvanta
