#pragma once

// The news page's rules without widgets: the wire status and refresh caption, the labels of the strip, the
// chips and the sections, the freshness counts and bar widths, the feed-health text, the digest parsing, the
// notices, which body shows, the state panel's texts, the card's derived texts and the grid's columns.

#include "app/kit/Theme.h"
#include "model/NewsStatePayload.h"
#include "state/StateField.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvanta::NewsRules {

// ---- markets and preferences ----
struct Market
{
    QString key;
    QString title;
};
QList<Market> markets();
inline constexpr const char *marketKey = "quorvanta.news.market";
inline constexpr const char *thumbnailsKey = "quorvanta.news.showThumbnails";
// A stored market that is not one of the three reads as "india".
QString normalizedMarket(const QString &stored);

// ---- header ----
struct WireStatus
{
    QString label;
    ThemeColor color;
    bool pulsing = false;
    bool operator==(const WireStatus &) const = default;
};
WireStatus wireStatus(const std::optional<NewsGatherResult> &result, bool refreshFailed);
// The caption beside the pill: "refreshing…", "updated 12s ago · next in 17s", "awaiting first fetch", …
QString refreshCaption(bool refreshing, std::optional<double> resultAsOf, const std::optional<QDateTime> &lastRefresh,
                       const std::optional<QDateTime> &nextRefreshAt, const QDateTime &now);
// The first moment after `now` at which the caption's text changes with the time alone (its age or its countdown
// passes a whole unit); none while it does not.
std::optional<QDateTime> refreshCaptionChangesAt(bool refreshing, std::optional<double> resultAsOf,
                                                 const std::optional<QDateTime> &lastRefresh,
                                                 const std::optional<QDateTime> &nextRefreshAt, const QDateTime &now);
QString thumbnailsHelp(bool on);
// What a screen reader calls a gather button with this caption: what it acts on, not only the verb.
QString gatherButtonName(const QString &caption);

// ---- labels ----
// 24 → "24h", 60 → "3d"; "—" for a count that is not a number or does not fit an integer.
QString lookbackLabel(double hours);
QString stripLabel(qint64 coverage, double lookbackHours);
QString headlinesTitle(qsizetype stories);
QString chipAccessibleValue(const std::optional<NewsGatherResult> &result);
// The sources line of the market row: "Sources: A · B", or empty without feeds.
QString sourcesLine(const QList<NewsFeedRow> &feeds);

// ---- coverage strip ----
QStringList freshnessKeys();
QMap<QString, int> freshnessCounts(const QList<NewsItem> &items);
int freshnessTotal(const QList<NewsItem> &items);
// count ÷ total, at least 0.12.
double barFactor(int count, int total);
ThemeColor freshnessColor(const QString &word);
ThemeColor healthColor(const QString &health);
QList<NewsFeedRow> marketFeeds(const std::optional<NewsStatePayload> &state, const QString &market);
QString feedHealthSummary(const NewsFeedRow &feed, const QDateTime &now);

// ---- notices ----
struct Notice
{
    QString objectName;
    QString symbol;
    ThemeColor tint;
    QString message;
    QString button;
    bool operator==(const Notice &) const = default;
};
// Stale data (freshness "stale" or "unknown", whatever the coverage), then failed sources.
QList<Notice> notices(const NewsGatherResult &result);

// ---- signals and digest ----
QString signalCountText(qint64 count);
struct DigestBullet
{
    QString marker;
    QString text;
    QString source;
    bool operator==(const DigestBullet &) const = default;
};
DigestBullet parseDigestBullet(const QString &bullet);
QStringList topThemes(const QStringList &bullets);
bool hasSignals(const NewsSignals &signals);

// ---- bodies ----
enum class Body { content, empty, loading, panel };
Body body(const std::optional<NewsGatherResult> &result, bool newsBusy);
QString emptyMessage(double lookbackHours);

struct Panel
{
    enum class Art { symbol, spinner };
    Art art = Art::symbol;
    QString symbol;
    ThemeColor symbolColor = ThemeColor::inkMuted;
    QString title;
    QString message;        // empty: none
    QString detail;         // empty: none
    enum class Action { none, restart, restartProminent, gather };
    Action action = Action::none;
    bool operator==(const Panel &) const = default;
};
Panel panel(StateConn connection, const std::optional<QString> &lastError, bool refreshFailed);

// ---- story card ----
QString outletText(qint64 sourceCount);
QString cardAge(const NewsItem &item, const QDateTime &now);
QString cardInitial(const QString &source);
QString badgeName(const NewsItem &item);
QString cardTooltip(const NewsItem &item);
QStringList cardKeywords(const NewsItem &item);
// The link a thumbnail is fetched from: none when thumbnails are off or the link is not http(s) with a host.
// Plain http is fetched over https, except from a loopback host (the demo core serves its pictures there).
std::optional<QUrl> thumbnailURL(const NewsItem &item, bool showThumbnails);
// The link a click opens: http(s) only.
std::optional<QUrl> storyURL(const NewsItem &item);

// ---- headline grid ----
struct GridColumns
{
    int count = 1;
    double width = 0;
    bool operator==(const GridColumns &) const = default;
};
// As many columns of 300 to 460 points as fit `width` with `spacing` between them; at least one.
GridColumns gridColumns(double width, double spacing);

} // namespace quorvanta::NewsRules
