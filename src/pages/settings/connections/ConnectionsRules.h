#pragma once

// The plain rules of the Connections pane's holdings and news sections: the manual holdings count and its status
// texts, what the CSV import sends and previews, and how news providers and feeds read.

#include <app/kit/PickedUpload.h>
#include <model/NewsStatePayload.h>
#include <model/PortfolioOverview.h>

#include <QString>

#include <optional>

namespace quorvanta::ConnectionsRules {

// ---- holdings source ----

// Holdings whose venue is "manual" or, failing that, whose source is; 0 without a portfolio state.
int manualHoldingsCount(const std::optional<PortfolioSnapshot> &snapshot);

struct HoldingsRow
{
    bool loading = false;  // a spinner instead of the dot
    bool dotOK = false;
    QString status;        // the second line
    QString buttonTitle;   // "Import CSV" / "Replace CSV"
    QString accessibleName;

    bool operator==(const HoldingsRow &) const = default;
};
HoldingsRow holdingsRow(const std::optional<PortfolioSnapshot> &snapshot, bool connected);

// ---- the CSV import ----

// A chosen file's text: the whole file when it is valid UTF-8, else why it cannot be imported.
struct FileText
{
    std::optional<QString> text;
    std::optional<QString> refusal;
};
FileText fileText(const PickedUpload &file);

// The first 400 bytes of the file as UTF-8 text, or none when they are not valid UTF-8 on their own (a cut
// through a multi-byte character included) or the file cannot be decoded.
std::optional<QString> previewText(const PickedUpload &file);

// The non-empty lines of the text (the header counts, blank lines do not).
int rowCount(const QString &text);

// Whether there is something to send: the text is more than white space and line ends.
bool hasContent(const QString &text);

// Whether an outcome line reads as a success (green) rather than a failure (red).
bool isSuccessMessage(const QString &message);

// ---- news providers and feeds ----

// The identifier with the first letter of each word upper case and the rest lower case.
QString capitalized(const QString &identifier);
QString keyStatus(const NewsProviderStatus &provider);
QString quotaText(const NewsProviderStatus &provider);      // "37/100"
QString remainingText(const NewsProviderStatus &provider);  // "63 left"
QString providerAccessibleName(const NewsProviderStatus &provider);
QString feedDetail(const NewsFeedRow &feed);                // "markets · india · tier 2"
QString feedAccessibleName(const NewsFeedRow &feed);        // "name, markets, tier 2"

// What a section shows instead of rows: "Loading…" before the first news state, its empty text after.
std::optional<QString> placeholderText(const std::optional<NewsStatePayload> &state, bool providers);

} // namespace quorvanta::ConnectionsRules
