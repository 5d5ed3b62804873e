#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvanta {

// A link that passed safeExternalURL: its text exactly as accepted (an https link keeps the letter case of its
// scheme, which QUrl would lower), and the same link as a QUrl for the calls that open or load it.
class ExternalURL
{
public:
    explicit ExternalURL(QString text) : m_text(std::move(text)) {}

    const QString &toString() const { return m_text; }
    QUrl url() const { return QUrl(m_text, QUrl::StrictMode); }
    operator QUrl() const { return url(); }

    bool operator==(const ExternalURL &) const = default;

private:
    QString m_text;
};

// The one gate through which a link sent by the core becomes something the application opens or loads:
// only absolute http and https URLs with a host pass, and http is upgraded to https (the rest of the text is
// kept as it came). The text is taken as it comes (no trimming, no guessed scheme).
std::optional<ExternalURL> safeExternalURL(const std::optional<QString> &text);

} // namespace quorvanta
