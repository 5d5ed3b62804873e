#pragma once

// The maker's fixed web pages and mail addresses, and the mail drafts the settings panes open.

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvanta {

class UrlOpener;

namespace SupportLinks {

// The maker's site and its pages; made once, valid for the life of the process.
const QUrl &siteURL();
const QUrl &privacyURL();
const QUrl &termsURL();
const QUrl &riskURL();
// The site's domain, as the first legal link shows it.
QString siteDomain();

// Read by a person: general questions, account deletion and privacy requests; bug reports.
QString contactAddress();
QString bugReportAddress();

// "subject=…&body=…" with every byte outside the unreserved characters percent-encoded from UTF-8, so a "+",
// "&", "=" or line break in a value reaches the draft as written.
QByteArray mailQuery(const QString &subject, const QString &body);
// The mailto URL of a draft to `address`; none when no URL can be formed.
std::optional<QUrl> mailDraftURL(const QString &address, const QString &subject, const QString &body);

} // namespace SupportLinks

// Opens a new draft in the user's mail program. Nothing is sent, and a failure shows nothing.
void composeMail(UrlOpener &opener, const QString &address, const QString &subject, const QString &body);

} // namespace quorvanta
