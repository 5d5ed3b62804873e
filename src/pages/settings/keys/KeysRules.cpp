/*
 * Turns the capability report, a provider table and a broker connection into the words and
 * label/value pairs that the widgets show. A caller takes a provider's entry from the table, looks
 * up its report row by exact id, and hands that row, or none, to the facts builder. The functions
 * take what they need as arguments, the current time included, and change nothing outside
 * themselves; the only lasting data is constant tables built on first use. The two blank checks
 * differ only in how they treat line breaks.
 */
#include "pages/settings/keys/KeysRules.h"

#include "accounts/KiteLogin.h"
#include "app/kit/IndiaTime.h"

namespace quorvanta::keys {

using DataProvider = KeychainVault::DataProvider;

const QList<DataProviderInfo> &dataProviders()
{
    // Built once, on the first call, and kept until the program ends, so references into the list
    // stay valid. The order matters: the first entry is also the fallback of dataProvider().
    static const QList<DataProviderInfo> providers = {
        {DataProvider::indianAPI, QStringLiteral("IndianAPI"), QStringLiteral("indianapi"),
         QStringLiteral("NSE/BSE fundamentals and price history"),
         QUrl(QStringLiteral("https://indianapi.in/indian-stock-market"))},
        {DataProvider::genka, QStringLiteral("Genka"), QStringLiteral("genka"),
         QStringLiteral("NSE XBRL statements \u00B7 Nifty 500 only \u00B7 unlocks Piotroski, Altman, Beneish"),
         QUrl(QStringLiteral("https://genka.in/"))},
    };
    return providers;
}

const DataProviderInfo &dataProvider(DataProvider provider)
{
    for (const DataProviderInfo &info : dataProviders()) {
        if (info.provider == provider)
            return info;
    }
    // A reference has to be returned, so a provider without an entry gets the first one. A
    // provider added to the enum needs an entry above, or it appears as IndianAPI.
    return dataProviders().first();
}

std::optional<ProviderCapabilityRow> capabilityRow(const std::optional<CapabilityResponse> &report,
                                                   const QString &reportID)
{
    if (!report)
        return std::nullopt;
    for (const ProviderCapabilityRow &row : report->providers) {
        if (row.provider == reportID)
            return row;
    }
    return std::nullopt;
}

namespace {

QString capabilityLabel(const QString &code)
{
    static const QList<std::pair<QString, QString>> labels = {
        {QStringLiteral("holdings"), QStringLiteral("Holdings")},
        {QStringLiteral("trades"), QStringLiteral("Trades")},
        {QStringLiteral("live_price"), QStringLiteral("Live price")},
        {QStringLiteral("history"), QStringLiteral("History")},
        {QStringLiteral("fundamentals"), QStringLiteral("Fundamentals")},
        {QStringLiteral("news"), QStringLiteral("News")},
    };
    for (const auto &[known, label] : labels) {
        if (known == code)
            return label;
    }
    // A code the table does not know is shown as it came, so a new capability still appears, only
    // without a friendly label.
    return code;
}

} // namespace

QList<Capability> capabilityFlags(const ProviderCapabilityRow &row)
{
    QList<Capability> flags;
    // coveredCapabilities() decides which codes appear and in what order. A covered code that the
    // capabilities map lacks reads as not available.
    for (const QString &code : row.coveredCapabilities())
        flags.append({capabilityLabel(code), row.capabilities.value(code, false)});
    return flags;
}

QString remedyText(const QString &remedy)
{
    QString text = remedy;
    // For example, "Add it via research_request_input" becomes "Add it via the research input
    // sheet"; a remedy that does not name the tool comes back unchanged.
    text.replace(QStringLiteral("via research_request_input"), QStringLiteral("via the research input sheet"));
    text.replace(QStringLiteral("research_request_input"), QStringLiteral("the research input sheet"));
    return text;
}

QList<Fact> providerFacts(const DataProviderInfo &info, const std::optional<ProviderCapabilityRow> &row)
{
    QList<Fact> facts = {
        {QStringLiteral("Storage"), QStringLiteral("system keyring, device-only")},
        {QStringLiteral("Reaches"), QStringLiteral("the local core over loopback, in memory only")},
        {QStringLiteral("In .env"), QStringLiteral("never")},
        {QStringLiteral("Unlocks"), info.unlocks},
        {QStringLiteral("Probe"), row ? row->statusLabel() : QStringLiteral("not probed")},
    };
    // Five facts without a report row or when nothing is missing, six otherwise.
    if (row && !row->missing.isEmpty())
        facts.append({QStringLiteral("Remedy"), remedyText(row->remedy)});
    return facts;
}

QString savedNote(const QString &name)
{
    return name + QStringLiteral(" key saved to the keyring.");
}

QString removedNote(const QString &name)
{
    return name + QStringLiteral(" key removed from this computer.");
}

QString pausedNote(const QString &name)
{
    return name + QStringLiteral(" paused \u2014 the key stays in your keyring.");
}

QString resumedNote(const QString &name)
{
    return name + QStringLiteral(" is in use again.");
}

QString statusText(const ConnectionStatus &status)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later; the empty text below is for a value outside the listed kinds.
    switch (status.kind) {
    case ConnectionStatus::Kind::verified:
        return QStringLiteral("Connected");
    case ConnectionStatus::Kind::failed:
        return status.message;
    case ConnectionStatus::Kind::notConfigured:
        return QStringLiteral("Not connected");
    case ConnectionStatus::Kind::keyStored:
        return QStringLiteral("Key saved \u2014 not verified");
    case ConnectionStatus::Kind::expired:
        return QStringLiteral("Expired");
    }
    return {};
}

bool hasCredentials(const BrokerConnection &connection)
{
    // A failed or expired connection still has credentials, so both count here just as a verified
    // one does.
    return connection.status.kind != ConnectionStatus::Kind::notConfigured;
}

QList<Fact> brokerFacts(const BrokerConnection &connection, const QDateTime &now)
{
    return {
        {QStringLiteral("Storage"), QStringLiteral("system keyring, device-only")},
        {QStringLiteral("Scope"), caption(connection.scope) + QStringLiteral(" \u2014 ") + description(connection.scope)},
        {QStringLiteral("Account"), connection.accountLabel.value_or(QStringLiteral("not reported"))},
        {QStringLiteral("Status"), statusText(connection.status)},
        {QStringLiteral("Checked"),
         connection.lastChecked ? IndiaTime::istClockLabel(*connection.lastChecked, now) : QStringLiteral("never")},
        {QStringLiteral("Orders"), QStringLiteral("no order endpoint exists in this app")},
    };
}

namespace {

// Trims white space other than line breaks at both ends.
QString trimmedSpaces(const QString &text)
{
    // Line feed, carriage return, vertical tab, form feed, U+0085, U+2028 and U+2029 count as line
    // breaks and stay, although isSpace() accepts them.
    auto isSpace = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028)
                                        && c != QChar(0x2029) && c != QChar(0x0B) && c != QChar(0x0C)
                                        && c != QChar(0x85); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    // For a text of spaces only, begin runs up to end, the second loop has nothing left to do, and
    // mid() returns an empty string.
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool blankIgnoringSpaces(const QString &text)
{
    // A text of spaces and tabs is blank here, but a lone line feed is not;
    // blankIgnoringAllWhiteSpace() calls both blank.
    return trimmedSpaces(text).isEmpty();
}

bool blankIgnoringAllWhiteSpace(const QString &text)
{
    return text.trimmed().isEmpty();
}

bool showsTokenActive(bool loginErrorShown, const std::optional<QDateTime> &tokenIssuedAt,
                      const ConnectionStatus &status, const QDateTime &now)
{
    // The dereference below depends on this line: isTokenFresh() has to answer false when there is
    // no issue time.
    if (loginErrorShown || !KiteLogin::isTokenFresh(tokenIssuedAt, now))
        return false;
    // With a token issued at 08:10, a check at 08:10 or 08:11 counts, while one at 07:55 does not,
    // since it was made before this token existed.
    return status.kind == ConnectionStatus::Kind::verified && status.at.isValid() && status.at >= *tokenIssuedAt;
}

} // namespace quorvanta::keys
