#include "model/SafeExternalURL.h"

namespace quorvanta {

std::optional<ExternalURL> safeExternalURL(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    if (scheme == QLatin1StringView("https"))
        return ExternalURL(*text);
    // Only the scheme changes: user, host, port, path, query and fragment stay exactly as written. The text
    // parsed, so it begins with the four letters of "http" in some case followed by the colon.
    const QString upgraded = QStringLiteral("https") + text->mid(scheme.size());
    if (!QUrl(upgraded, QUrl::StrictMode).isValid())
        return ExternalURL(url.toString());
    return ExternalURL(upgraded);
}

} // namespace quorvanta
