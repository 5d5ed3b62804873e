/*
 * Holds the fixed web and mail addresses and turns a subject and body into a mailto URL for the
 * mail program. composeMail goes through mailDraftURL, which has each value encoded before it is
 * joined into the query, so characters in a value cannot be taken for separators.
 */
#include "pages/settings/support/SupportLinks.h"

#include "platform/UrlOpener.h"

namespace quorvanta {

namespace SupportLinks {

namespace {

constexpr auto site = "https://quorvanta.in";

QUrl page(const char *path)
{
    return QUrl(QString::fromLatin1(site) + QString::fromLatin1(path), QUrl::StrictMode);
}

QByteArray strictlyEncoded(const QString &value)
{
    // Everything but ALPHA / DIGIT / "-" / "." / "_" / "~" is written as its percent-encoded UTF-8 octets.
    return value.toUtf8().toPercentEncoding();
}

} // namespace

const QUrl &siteURL()
{
    static const QUrl url = page("");
    return url;
}

const QUrl &privacyURL()
{
    static const QUrl url = page("/privacy");
    return url;
}

const QUrl &termsURL()
{
    static const QUrl url = page("/terms");
    return url;
}

const QUrl &riskURL()
{
    static const QUrl url = page("/risk");
    return url;
}

QString siteDomain()
{
    return siteURL().host();
}

QString contactAddress()
{
    return QStringLiteral("hello@quorvanta.in");
}

QString bugReportAddress()
{
    return QStringLiteral("bugs@quorvanta.in");
}

// Only the values are encoded, not the separators: subject A&B with body 1+1 gives
// subject=A%26B&body=1%2B1.
QByteArray mailQuery(const QString &subject, const QString &body)
{
    return "subject=" + strictlyEncoded(subject) + "&body=" + strictlyEncoded(body);
}

std::optional<QUrl> mailDraftURL(const QString &address, const QString &subject, const QString &body)
{
    // The @ and + stay literal in the address; the query is already encoded and is appended as it
    // is.
    const QByteArray encoded = "mailto:" + address.toUtf8().toPercentEncoding("@+") + '?' + mailQuery(subject, body);
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mailto"))
        return std::nullopt;
    return url;
}

} // namespace SupportLinks

// Does nothing when no draft URL can be formed.
void composeMail(UrlOpener &opener, const QString &address, const QString &subject, const QString &body)
{
    if (const auto url = SupportLinks::mailDraftURL(address, subject, body))
        opener.open(*url);
}

} // namespace quorvanta
