/*
 * Declares the value types for the news replies and for the gather request. The replies are built
 * by static fromJson functions, while the request goes the other way and writes itself as JSON.
 * Initial member values match the fallbacks of the decoders, so a default-constructed object
 * equals one decoded from an object whose optional members are absent. The comparisons are
 * defaulted and cover every member, so a new field takes part in them without further work.
 */
#pragma once

// The news side of the core: provider quotas, feeds, the last gather, a gather request and its result.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <optional>

namespace quorvanta {

// One entry of "providers_failed": an object holding at least the provider's name.
struct NewsProviderFailRaw
{
    QString provider;

    static NewsProviderFailRaw fromJson(const JsonReader &reader);
    bool operator==(const NewsProviderFailRaw &) const = default;
};

// The summary of the core's latest news gather; also the "news" of every state reply.
struct NewsLastGather
{
    double asOf = 0;
    QString freshness = QStringLiteral("unknown");
    qint64 coverage = 0;
    // Unset means that the gather reported no symbol, which stays distinct from an empty one.
    std::optional<QString> symbol;
    std::optional<QString> market;
    QStringList providersUsed;
    QStringList providersFailed;

    static NewsLastGather fromJson(const JsonReader &reader);
    bool operator==(const NewsLastGather &) const = default;
};

// Serves both the provider list of the state reply and the quota list of a gather result.
struct NewsProviderStatus
{
    QString provider;
    bool keyRequired = false;
    bool keySet = false;
    bool enabled = false;
    qint64 quotaCap = 0;
    qint64 quotaUsed = 0;
    qint64 quotaRemaining = 0;

    // Returns a reference into this object, so it must not be kept longer than the object itself.
    const QString &id() const { return provider; }
    static NewsProviderStatus fromJson(const JsonReader &reader);
    bool operator==(const NewsProviderStatus &) const = default;
};

struct NewsFeedRow
{
    QString name;
    QString url;
    QString category;
    QString region;
    // Keep this equal to the fallback in fromJson; news items start from the same tier.
    qint64 trustTier = 3;
    bool enabledDefault = true;
    bool enabled = true;
    QString health = QStringLiteral("unknown");
    std::optional<QString> lastStatus;
    std::optional<double> lastOkAt;
    std::optional<QString> lastError;

    // Feeds are identified by address and not by name, so two rows with one address share an id.
    const QString &id() const { return url; }
    static NewsFeedRow fromJson(const JsonReader &reader);
    bool operator==(const NewsFeedRow &) const = default;
};

// The reply of "news.state".
struct NewsStatePayload
{
    QList<NewsProviderStatus> providers;
    QList<NewsFeedRow> feeds;
    // Unset when the reply carries no last gather.
    std::optional<NewsLastGather> lastGather;
    // These two limits hold until "caps" supplies others.
    double lookbackDefaultHours = 6;
    qint64 maxItemsDefault = 12;

    static NewsStatePayload fromJson(const JsonReader &reader);
    bool operator==(const NewsStatePayload &) const = default;
};

// The body of "news.gather".
struct NewsGatherRequest
{
    QString symbol;
    QString market;
    // The underscored names follow the keys written by toJson.
    double lookback_hours = 24;
    QStringList topics;
    qint64 max_items = 25;

    void toJson(JsonObjectWriter &writer) const;
    bool operator==(const NewsGatherRequest &) const = default;
};

// One story; the publishing time and the age are optional, so a reader must check them before any
// arithmetic.
struct NewsItem
{
    QString title;
    QString url;
    QString source;
    QString provider;
    std::optional<double> publishedAt;
    std::optional<double> ageMinutes;
    QString freshness = QStringLiteral("unknown");
    QString summary;
    QStringList matchedKeywords;
    qint64 trustTier = 3;
    std::optional<QString> sentiment;
    std::optional<QString> imageUrl; // never the empty text
    QString region;
    QString category;
    qint64 sourceCount = 1;

    // Address and title together, so stories sharing an address but not a title stay apart: "u"
    // and "t" give "u@t". The text is built anew on each call.
    QString id() const { return url + QLatin1Char('@') + title; }
    static NewsItem fromJson(const JsonReader &reader);
    bool operator==(const NewsItem &) const = default;
};

// A (source name, story count) pair of the digest; on the wire a JSON array, never an object.
struct NewsSourceCount
{
    QString name;
    qint64 count = 0;

    const QString &id() const { return name; }
    bool operator==(const NewsSourceCount &) const = default;
};

// The source counts keep the order in which they arrive.
struct NewsDigest
{
    QStringList bullets;
    QMap<QString, qint64> byFreshness;
    QList<NewsSourceCount> topSources;

    static NewsDigest fromJson(const JsonReader &reader);
    bool operator==(const NewsDigest &) const = default;
};

struct NewsSignalTerm
{
    // The term is also the id, so it tells entries apart only within a list that holds each term
    // once.
    QString term;
    qint64 count = 0;

    const QString &id() const { return term; }
    static NewsSignalTerm fromJson(const JsonReader &reader);
    bool operator==(const NewsSignalTerm &) const = default;
};

struct NewsSignals
{
    QList<NewsSignalTerm> catalysts;
    QList<NewsSignalTerm> risks;
    QList<NewsSignalTerm> conflicts;

    static NewsSignals fromJson(const JsonReader &reader);
    bool operator==(const NewsSignals &) const = default;
};

// The reply of "news.gather".
struct NewsGatherResult
{
    // Starts as false, so an object that was never filled does not pass for a successful gather.
    bool ok = false;
    double asOf = 0;
    QString market;
    double lookbackHours = 24;
    QString freshness = QStringLiteral("unknown");
    qint64 coverage = 0;
    QList<NewsItem> items;
    NewsDigest digest;
    NewsSignals signals;
    QStringList warnings;
    QStringList providersUsed;
    QStringList providersFailed;
    QList<NewsProviderStatus> quota;

    static NewsGatherResult fromJson(const JsonReader &reader);
    bool operator==(const NewsGatherResult &) const = default;
};

} // namespace quorvanta
