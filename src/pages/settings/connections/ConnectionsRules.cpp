/*
 * Decides the wording and counts for connection settings from plain values, without widgets or
 * state kept between calls. Picked uploads pass through two shared steps, Base64 decoding and then
 * UTF-8 decoding; the import text reports which step failed, while the preview just comes back
 * empty-handed. The other functions turn snapshots, provider quotas and feeds into labels,
 * including separate spoken forms and the placeholders for lists that have nothing to show.
 */
#include "pages/settings/connections/ConnectionsRules.h"

#include <QByteArray>
#include <QStringConverter>
#include <QStringDecoder>

namespace quorvanta::ConnectionsRules {

namespace {

constexpr qsizetype kPreviewBytes = 400;

// Standard Base64, refused when it is not.
std::optional<QByteArray> decodedBytes(const PickedUpload &file)
{
    // Without the abort option Qt skips invalid characters and returns whatever is left, so
    // damaged input would pass as data. An empty string still decodes successfully, to zero bytes.
    const auto decoded = QByteArray::fromBase64Encoding(file.base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    // Stateless decoding also reports a sequence cut off at the end as an error, instead of
    // holding it back for a following call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

int manualHoldingsCount(const std::optional<PortfolioSnapshot> &snapshot)
{
    if (!snapshot || !snapshot->holdings)
        return 0;
    const QString manual = QStringLiteral("manual");
    int count = 0;
    for (const PortfolioHolding &h : *snapshot->holdings) {
        // A holding marked manual in both fields still counts once.
        if (h.venue == manual || h.source == manual)
            ++count;
    }
    return count;
}

// The status text tests loading first, then the connection, then the count, while the dot and
// button follow the count alone. With three manual holdings in a snapshot and no connection, the
// row says "core offline" but keeps its OK dot and offers "Replace CSV".
HoldingsRow holdingsRow(const std::optional<PortfolioSnapshot> &snapshot, bool connected)
{
    const int count = manualHoldingsCount(snapshot);
    HoldingsRow row;
    // A missing snapshot means loading only while connected; otherwise nothing is on its way and
    // the offline text applies.
    row.loading = !snapshot && connected;
    row.dotOK = count > 0;
    if (row.loading)
        row.status = QStringLiteral("loading holdings\u2026");
    else if (!connected)
        row.status = QStringLiteral("core offline");
    else if (count < 1)
        row.status = QStringLiteral("no holdings \u00B7 zero-auth fallback");
    else
        row.status = QStringLiteral("local \u00B7 %1 holding%2 \u00B7 zero-auth fallback")
                         .arg(count)
                         .arg(count == 1 ? QString() : QStringLiteral("s"));
    row.buttonTitle = count < 1 ? QStringLiteral("Import CSV") : QStringLiteral("Replace CSV");
    row.accessibleName = row.loading ? QStringLiteral("Manual CSV import, loading holdings")
                                     : QStringLiteral("Manual CSV import, %1 holdings").arg(count);
    return row;
}

// Fills exactly one of the two results, the text or an error message naming the file. An empty
// file gives empty text and no error, so emptiness has to be tested separately.
FileText fileText(const PickedUpload &file)
{
    const std::optional<QByteArray> bytes = decodedBytes(file);
    if (!bytes)
        return {std::nullopt, QStringLiteral("Could not read %1. Choose the file again.").arg(file.filename)};
    if (std::optional<QString> text = utf8(*bytes))
        return {std::move(text), std::nullopt};
    return {std::nullopt,
            QStringLiteral("%1 is not UTF-8 text, so it cannot be imported as CSV. Save it as CSV (UTF-8) or choose "
                           "another file.")
                .arg(file.filename)};
}

std::optional<QString> previewText(const PickedUpload &file)
{
    const std::optional<QByteArray> bytes = decodedBytes(file);
    if (!bytes)
        return std::nullopt;
    // The limit counts bytes, not characters, and is applied after the whole upload has been
    // decoded from Base64.
    return utf8(bytes->left(kPreviewBytes));
}

int rowCount(const QString &text)
{
    int rows = 0;
    // A final newline yields an empty last piece, so "a\nb\n" splits into three pieces but counts
    // as 2 rows. A header line is counted like the others.
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (!line.isEmpty())
            ++rows;
    }
    return rows;
}

bool hasContent(const QString &text)
{
    return !text.trimmed().isEmpty();
}

// Success is recognised by a case-sensitive prefix, so rewording the message's start changes the
// outcome.
bool isSuccessMessage(const QString &message)
{
    return message.startsWith(QStringLiteral("Imported"));
}

// Lowercases everything first, then raises the first character of each run of letters and digits:
// "ABC-def" becomes "Abc-Def". Separators stay, and a leading digit uses up the word start, so
// "4chan" is unchanged.
QString capitalized(const QString &identifier)
{
    QString out = identifier.toLower();
    bool wordStart = true;
    for (QChar &c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

QString keyStatus(const NewsProviderStatus &provider)
{
    // Tested before the stored key, so a provider that needs none reads "keyless" even if one is
    // set.
    if (!provider.keyRequired)
        return QStringLiteral("keyless");
    if (provider.keySet)
        return QStringLiteral("key set");
    return QStringLiteral("no key (add NEWS_* to .env)");
}

QString quotaText(const NewsProviderStatus &provider)
{
    return QString::number(provider.quotaUsed) + u'/' + QString::number(provider.quotaCap);
}

QString remainingText(const NewsProviderStatus &provider)
{
    return QString::number(provider.quotaRemaining) + QStringLiteral(" left");
}

QString providerAccessibleName(const NewsProviderStatus &provider)
{
    return provider.provider + QStringLiteral(": ") + QString::number(provider.quotaUsed) + QStringLiteral(" of ")
           + QString::number(provider.quotaCap) + QStringLiteral(" used, ") + QString::number(provider.quotaRemaining)
           + QStringLiteral(" left");
}

QString feedDetail(const NewsFeedRow &feed)
{
    return feed.category + QStringLiteral(" \u00B7 ") + feed.region + QStringLiteral(" \u00B7 tier ")
           + QString::number(feed.trustTier);
}

QString feedAccessibleName(const NewsFeedRow &feed)
{
    return feed.name + QStringLiteral(", ") + feed.category + QStringLiteral(", tier ")
           + QString::number(feed.trustTier);
}

// An empty result means there are rows to show. No state yet reads as loading, whereas a state
// with an empty list says that none were reported; the flag picks providers or feeds.
std::optional<QString> placeholderText(const std::optional<NewsStatePayload> &state, bool providers)
{
    if (!state)
        return QStringLiteral("Loading\u2026");
    const bool empty = providers ? state->providers.isEmpty() : state->feeds.isEmpty();
    if (!empty)
        return std::nullopt;
    return providers ? QStringLiteral("No providers reported.") : QStringLiteral("No feeds reported.");
}

} // namespace quorvanta::ConnectionsRules
