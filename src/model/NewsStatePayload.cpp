/*
 * Decodes the news replies from JSON into plain value structs and writes out the gather request.
 * Each decoder reads its members by key: some are given a fallback, some may stay unset, and some
 * are required. The state reply and the gather result are the outermost types and pull in the
 * smaller ones as nested members. Two places walk their JSON by hand, the limits under "caps" and
 * the pairs under "top_sources", because their shape does not map directly onto a struct.
 */
#include "model/NewsStatePayload.h"

#include "model/AnyDecodable.h"

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// "providers_failed" arrives as a list of objects; the model keeps the provider names in order.
QStringList failedProviders(const JsonObjectReader &o)
{
    QStringList names;
    // The empty list is the fallback, so the names then come out empty. Both the last gather and
    // the gather result read their failures through here.
    for (const NewsProviderFailRaw &raw : o.value<QList<NewsProviderFailRaw>>("providers_failed"_L1, {}))
        names.append(raw.provider);
    return names;
}

} // namespace

NewsProviderFailRaw NewsProviderFailRaw::fromJson(const JsonReader &reader)
{
    // The name is all this entry carries, so it is required and has no fallback.
    return {reader.object().required<QString>("provider"_L1)};
}

NewsLastGather NewsLastGather::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsLastGather g;
    g.asOf = o.value<double>("as_of"_L1, 0);
    g.freshness = o.value<QString>("freshness"_L1, QStringLiteral("unknown"));
    g.coverage = o.value<qint64>("coverage"_L1, 0);
    g.symbol = o.optional<QString>("symbol"_L1);
    g.market = o.optional<QString>("market"_L1);
    g.providersUsed = o.value<QStringList>("providers_used"_L1, {});
    g.providersFailed = failedProviders(o);
    return g;
}

NewsProviderStatus NewsProviderStatus::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsProviderStatus p;
    p.provider = o.value<QString>("provider"_L1, {});
    p.keyRequired = o.value<bool>("key_required"_L1, false);
    p.keySet = o.value<bool>("key_set"_L1, false);
    p.enabled = o.value<bool>("enabled"_L1, false);
    p.quotaCap = o.value<qint64>("quota_cap"_L1, 0);
    p.quotaUsed = o.value<qint64>("quota_used"_L1, 0);
    p.quotaRemaining = o.value<qint64>("quota_remaining"_L1, 0);
    return p;
}

NewsFeedRow NewsFeedRow::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsFeedRow f;
    f.name = o.value<QString>("name"_L1, {});
    f.url = o.value<QString>("url"_L1, {});
    f.category = o.value<QString>("category"_L1, {});
    f.region = o.value<QString>("region"_L1, {});
    f.trustTier = o.value<qint64>("trust_tier"_L1, 3);
    f.enabledDefault = o.value<bool>("enabled_default"_L1, true);
    // The fallback is the value read one line earlier, so the two lines must keep their order. A
    // feed with "enabled_default" false and no "enabled" comes out disabled.
    f.enabled = o.value<bool>("enabled"_L1, f.enabledDefault);
    f.health = o.value<QString>("health"_L1, QStringLiteral("unknown"));
    f.lastStatus = o.optional<QString>("last_status"_L1);
    f.lastOkAt = o.optional<double>("last_ok_at"_L1);
    f.lastError = o.optional<QString>("last_error"_L1);
    return f;
}

NewsStatePayload NewsStatePayload::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsStatePayload s;
    s.providers = o.value<QList<NewsProviderStatus>>("providers"_L1, {});
    s.feeds = o.value<QList<NewsFeedRow>>("feeds"_L1, {});
    s.lastGather = o.optional<NewsLastGather>("last_gather"_L1);
    // When this callback does not run, the limits keep the initial values of the struct: 6 hours
    // and 12 items.
    o.with("caps"_L1, [&s](const JsonReader &caps) {
        // The whole object is read as numbers of type double, which is why the item limit has to
        // be turned back into an integer below.
        const QMap<QString, double> limits = caps.map<double>();
        // The fallback repeats the member's initial value in the header; change both together.
        s.lookbackDefaultHours = limits.value(QStringLiteral("lookback_default_hours"), 6.0);
        // Searching for the key, instead of asking for a value with a fallback, leaves the initial
        // 12 in place when the key is absent.
        const auto maxItems = limits.constFind(QStringLiteral("max_items_default"));
        if (maxItems != limits.constEnd()) {
            // A limit such as 1e30 is a valid double but has no 64-bit integer, and the result is
            // then empty.
            const std::optional<qint64> whole = truncatedInt64(*maxItems);
            if (!whole) {
                // The map holds bare numbers without their place in the document, so the path is
                // built again here to let the error point at this member. The step keeps to the
                // parent path by address and must not outlive it.
                const JsonPath step(&caps.path(), "max_items_default"_L1);
                JsonReader(QJsonValue(*maxItems), step).failMalformed(QStringLiteral("the item limit does not fit a 64-bit integer"));
            }
            // Dereferencing is only valid because the failure call above does not come back here
            // with an empty value.
            s.maxItemsDefault = *whole;
        }
        return true;
    });
    return s;
}

void NewsGatherRequest::toJson(JsonObjectWriter &writer) const
{
    writer.put("symbol"_L1, symbol);
    writer.put("market"_L1, market);
    writer.put("lookback_hours"_L1, lookback_hours);
    writer.put("topics"_L1, topics);
    writer.put("max_items"_L1, max_items);
}

NewsItem NewsItem::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsItem n;
    n.title = o.value<QString>("title"_L1, {});
    n.url = o.value<QString>("url"_L1, {});
    n.source = o.value<QString>("source"_L1, {});
    n.provider = o.value<QString>("provider"_L1, {});
    n.publishedAt = o.optional<double>("published_at"_L1);
    n.ageMinutes = o.optional<double>("age_minutes"_L1);
    n.freshness = o.value<QString>("freshness"_L1, QStringLiteral("unknown"));
    n.summary = o.value<QString>("summary"_L1, {});
    n.matchedKeywords = o.value<QStringList>("matched_keywords"_L1, {});
    n.trustTier = o.value<qint64>("trust_tier"_L1, 3);
    n.sentiment = o.optional<QString>("sentiment"_L1);
    n.imageUrl = o.optional<QString>("image_url"_L1);
    // An empty address is turned into "no image", so callers need to test only whether the member
    // is set.
    if (n.imageUrl && n.imageUrl->isEmpty())
        n.imageUrl.reset();
    n.region = o.value<QString>("region"_L1, {});
    n.category = o.value<QString>("category"_L1, {});
    n.sourceCount = o.value<qint64>("source_count"_L1, 1);
    return n;
}

NewsDigest NewsDigest::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsDigest d;
    d.bullets = o.value<QStringList>("bullets"_L1, {});
    d.byFreshness = o.value<QMap<QString, qint64>>("by_freshness"_L1, {});
    // Each entry is an array such as ["Wire A", 4], which becomes the name "Wire A" with the count
    // 4.
    o.with("top_sources"_L1, [&d](const JsonReader &list) {
        const QJsonArray pairs = list.array();
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const JsonPath step(&list.path(), i);
            const JsonReader pairReader(pairs.at(i), step);
            // A null entry fails the decoding, unlike an array that is too short, which is merely
            // passed over below.
            if (pairReader.isNull())
                pairReader.failNull(QStringLiteral("a list"));
            const QJsonArray pair = pairReader.array();
            // Both positions are read further down, so a shorter array must be left before that.
            // Elements after the second are ignored.
            if (pair.size() < 2)
                continue;
            const JsonPath first(&step, qsizetype(0));
            const JsonPath second(&step, qsizetype(1));
            const AnyDecodable name = AnyDecodable::fromJson(JsonReader(pair.at(0), first));
            const AnyDecodable count = AnyDecodable::fromJson(JsonReader(pair.at(1), second));
            // A pair whose parts do not decode to a string and an integer is dropped, and the
            // remaining pairs are still read.
            if (name.stringValue && count.intValue)
                d.topSources.append({*name.stringValue, *count.intValue});
        }
        return true;
    });
    return d;
}

NewsSignalTerm NewsSignalTerm::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsSignalTerm t;
    t.term = o.required<QString>("term"_L1);
    t.count = o.required<qint64>("count"_L1);
    return t;
}

NewsSignals NewsSignals::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsSignals s;
    // Once a signals object is present it must carry all three lists; empty signals as a whole
    // come from the fallback in the gather result.
    s.catalysts = o.required<QList<NewsSignalTerm>>("catalysts"_L1);
    s.risks = o.required<QList<NewsSignalTerm>>("risks"_L1);
    s.conflicts = o.required<QList<NewsSignalTerm>>("conflicts"_L1);
    return s;
}

NewsGatherResult NewsGatherResult::fromJson(const JsonReader &reader)
{
    const auto o = reader.object();
    NewsGatherResult g;
    // A reply without this flag counts as not successful.
    g.ok = o.value<bool>("ok"_L1, false);
    g.asOf = o.value<double>("as_of"_L1, 0);
    g.market = o.value<QString>("market"_L1, {});
    // This fallback is 24 hours, not the 6 hours that the state reply uses for its default
    // lookback.
    g.lookbackHours = o.value<double>("lookback_hours"_L1, 24);
    g.freshness = o.value<QString>("freshness"_L1, QStringLiteral("unknown"));
    g.coverage = o.value<qint64>("coverage"_L1, 0);
    g.items = o.value<QList<NewsItem>>("items"_L1, {});
    g.digest = o.value<NewsDigest>("digest"_L1, {});
    g.signals = o.value<NewsSignals>("signals"_L1, {});
    g.warnings = o.value<QStringList>("warnings"_L1, {});
    g.providersUsed = o.value<QStringList>("providers_used"_L1, {});
    g.providersFailed = failedProviders(o);
    g.quota = o.value<QList<NewsProviderStatus>>("quota"_L1, {});
    return g;
}

} // namespace quorvanta
