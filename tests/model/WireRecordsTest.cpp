// Defaults, lenient reads, encoders and derived labels of the state, news, gateway and profile records.

#include "WireEdits.h"

#include <model/FinancialProfile.h>
#include <model/GatewayStatePayload.h>
#include <model/NewsStatePayload.h>
#include <model/PortfolioOverview.h>
#include <model/SafeExternalURL.h>
#include <model/StatePayload.h>

#include <QJsonDocument>

#include <limits>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Gives the encoder tests a parsed object to compare. ASSERT_* needs a function returning void, so
// a failed encode is recorded with ADD_FAILURE and an empty object is returned, instead of the
// empty result being dereferenced.
QJsonObject encodedObject(const auto &value)
{
    const auto bytes = encodeJson(value);
    if (!bytes) {
        ADD_FAILURE() << bytes.error().message().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(*bytes).object();
}

} // namespace

TEST(StateRecords, MinimalStateAndEmptyReports)
{
    const auto s = decodeText<StatePayload>(
        R"({"llm":{"provider":"p","model":"m","key_set":false},"connected":true,"uptime_s":12,"version":"1",
            "supervisor":{},"context":{}})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->uptime_s, 12.0);
    // Joined with ||, one expectation demands that all six absent keys leave their members unset;
    // a failure does not say which one was set.
    EXPECT_FALSE(s->mode || s->positions || s->trades_today || s->rate || s->caps_locked || s->news);
    EXPECT_FALSE(s->supervisor->active);
    // An empty supervisor object is present but says nothing, so ok stays unset here. An activity
    // row differs: its missing ok reads as true.
    EXPECT_FALSE(s->supervisor->ok || s->supervisor->calls);
    EXPECT_TRUE(s->supervisor->concerns.isEmpty() && s->supervisor->recent.isEmpty());
    const ContextHealth &c = *s->context;
    EXPECT_EQ(c, ContextHealth{});
    EXPECT_EQ(c.retrieved.ids, QList<qint64>{}) << "an absent retrieved block has an empty id list";
    EXPECT_EQ(c.summariesUsed.schemaVersion, 1);
}

TEST(StateRecords, ContextHealthNestedDefaults)
{
    // The id list has two distinct "nothing" states. Without the retrieved block it is an empty
    // list, as in the minimal state; with {"count":3} it is nullopt. Merging the two would break
    // the equality with a default ContextHealth, or this test.
    const auto c = decodeJson<ContextHealth>(R"({"retrieved":{"count":3},"summaries_used":{},"tokens_before":1200})");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->retrieved.count, 3);
    EXPECT_EQ(c->retrieved.ids, std::nullopt) << "a present block without ids has no id list";
    EXPECT_EQ(c->summariesUsed, (ContextHealth::Summaries{0, 1}));
    EXPECT_EQ(c->tokensBefore, 1200.0);
}

TEST(StateRecords, ConcernsAndActivityRows)
{
    using Concern = SupervisorSnapshot::Concern;
    EXPECT_EQ((Concern{"a", "x"}), (Concern{"a", "x"}));
    EXPECT_NE((Concern{"a", "x"}), (Concern{"b", "x"}));
    EXPECT_NE((Concern{"a", "x"}), (Concern{"a", "y"}));
    EXPECT_EQ(*decodeText<Concern>(R"({"kind":"k"})"), (Concern{"k", ""}));

    const auto row = decodeText<SupervisorSnapshot::ActivityRow>("{}");
    EXPECT_EQ(*row, SupervisorSnapshot::ActivityRow{});
    EXPECT_TRUE(row->ok);
    EXPECT_FALSE(decodeText<SupervisorSnapshot::ActivityRow>(R"({"ok":false})")->ok);
    SupervisorSnapshot::ActivityRow a, b;
    // Both rows have seq 7 but different tools: they compare unequal yet share an id, so id() must
    // not depend on the tool. A row whose content changes can still be recognised as the same row.
    a.seq = b.seq = 7;
    a.tool = "x";
    b.tool = "y";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
}

TEST(ChatRecords, RequestEncodingAndDecoding)
{
    const ChatRequest request{"How is INFY doing?"};
    const QJsonObject o = encodedObject(request);
    // Object equality ignores key order but needs the exact key set, so an extra key fails as
    // surely as a missing one. The session id was never set on the request, yet it is written as
    // "default".
    EXPECT_EQ(o, (QJsonObject{{"message", "How is INFY doing?"}, {"session_id", "default"}}));
    EXPECT_EQ(*decodeText<ChatRequest>(R"({"message":"hi","session_id":"default"})"), (ChatRequest{"hi", "default"}));
    // The "default" session belongs to requests built in code. Decoding does not fall back to it,
    // and a message without session_id is an error.
    EXPECT_EQ(failureText<ChatRequest>(R"({"message":"hi"})"), "missing key session_id");
}

TEST(ChatRecords, ResponseWritesBackWithoutAbsentFields)
{
    // The context is engaged but otherwise unset, so only the retrieved block assigned next may
    // appear in the JSON. Unset members are left out rather than written as null, and decoding
    // must turn those missing keys back into unset members for the round trip to compare equal.
    ChatResponse r{"ok", 2, "final_answer", ChatResponseContext{}};
    r.context->retrieved = ChatResponseContext::Retrieved{1, QList<qint64>{5}};
    const QJsonObject o = encodedObject(r);
    EXPECT_EQ(o.value("context").toObject(), (QJsonObject{{"retrieved", QJsonObject{{"count", 1}, {"ids", QJsonArray{5}}}}}));
    EXPECT_EQ(*decodeJson<ChatResponse>(QJsonDocument(o).toJson()), r);
}

TEST(NewsRecords, Defaults)
{
    const auto state = decodeText<NewsStatePayload>("{}");
    EXPECT_EQ(*state, NewsStatePayload{});
    EXPECT_EQ(state->lookbackDefaultHours, 6);
    EXPECT_EQ(state->maxItemsDefault, 12);
    // The key sits inside the caps object on the wire but lands directly on the payload, replacing
    // the default of 6.
    EXPECT_EQ(decodeText<NewsStatePayload>(R"({"caps":{"lookback_default_hours":48}})")->lookbackDefaultHours, 48.0);

    const auto gather = decodeText<NewsGatherResult>("{}");
    EXPECT_FALSE(gather->ok);
    EXPECT_EQ(gather->lookbackHours, 24);
    EXPECT_EQ(gather->freshness, "unknown");
    EXPECT_EQ(gather->digest, NewsDigest{});
    EXPECT_EQ(gather->signals, NewsSignals{});

    const auto item = decodeText<NewsItem>("{}");
    EXPECT_EQ(item->trustTier, 3);
    EXPECT_EQ(item->sourceCount, 1);
    EXPECT_EQ(item->freshness, "unknown");
    EXPECT_FALSE(item->imageUrl || item->sentiment || item->publishedAt);
    // Empty text is treated per field: an empty image_url becomes unset, while an empty sentiment
    // stays set. The comparison with QString() would fail on nullopt, so it proves the value is
    // present.
    const auto blank = decodeText<NewsItem>(R"({"image_url":"","sentiment":""})");
    EXPECT_FALSE(blank->imageUrl);
    EXPECT_EQ(blank->sentiment, QString());
}

TEST(NewsRecords, FeedSwitchDefaults)
{
    // The enabled switch follows enabled_default unless it has a value of its own. With only
    // enabled_default false, both are false; with enabled true beside it, the feed is on. A null
    // counts as absent, so two nulls give true and true.
    struct Row { const char *json; bool enabledDefault; bool enabled; };
    for (const Row &row : {Row{"{}", true, true}, Row{R"({"enabled_default":false})", false, false},
                           Row{R"({"enabled":false})", true, false}, Row{R"({"enabled_default":false,"enabled":true})", false, true},
                           Row{R"({"enabled_default":null,"enabled":null})", true, true}}) {
        const auto feed = decodeText<NewsFeedRow>(row.json);
        EXPECT_EQ(feed->enabledDefault, row.enabledDefault) << row.json;
        EXPECT_EQ(feed->enabled, row.enabled) << row.json;
        EXPECT_EQ(feed->trustTier, 3);
        EXPECT_EQ(feed->health, "unknown");
    }
}

TEST(NewsRecords, TopSourcesKeepWellFormedPairsInOrder)
{
    const auto digest = decodeText<NewsDigest>(
        R"({"top_sources":[["a",5],["b"],[3,4],["c","7"],["d",2.9],["e",1,"x"],["f",-1.5],[],["g",true]]})");
    // A pair needs a text and then a number. ["b"] and [] are too short, [3,4] has no text, and
    // "7" and true are not numbers, so those five are dropped without an error. Counts lose their
    // fraction towards zero (2.9 gives 2, -1.5 gives -1), and the extra "x" after ["e",1] is
    // ignored.
    const QList<NewsSourceCount> expected = {{"a", 5}, {"d", 2}, {"e", 1}, {"f", -1}};
    EXPECT_EQ(digest->topSources, expected);
    // The leniency covers only lists inside top_sources. An entry that is null, or a top_sources
    // that is not a list, fails the whole decode.
    EXPECT_EQ(failureText<NewsDigest>(R"({"top_sources":[null]})"), "top_sources.0 was null, expected a list");
    EXPECT_EQ(failureText<NewsDigest>(R"({"top_sources":{"a":1}})"), "top_sources is not a list");
}

TEST(NewsRecords, FailedProvidersAndEquality)
{
    // Each failed provider is an object on the wire but is kept as its name alone. The error text
    // is optional, as "b" shows; the provider key is not.
    const auto g = decodeText<NewsLastGather>(R"({"providers_failed":[{"provider":"a","error":"x"},{"provider":"b"}]})");
    EXPECT_EQ(g->providersFailed, (QStringList{"a", "b"}));
    EXPECT_EQ(failureText<NewsLastGather>(R"({"providers_failed":[{}]})"), "missing key provider under providers_failed.0");
    EXPECT_EQ(failureText<NewsLastGather>(R"({"providers_failed":[{"provider":3}]})"), "providers_failed.0.provider is not a string");
    NewsLastGather swapped = *g;
    swapped.providersFailed = {"b", "a"};
    EXPECT_NE(*g, swapped);
    NewsItem one, other;
    one.url = other.url = "https://x/1";
    one.title = "T";
    other.title = "U";
    // The id joins link and title, so two stories sharing one link but titled differently remain
    // separate items.
    EXPECT_EQ(one.id(), QStringLiteral("https://x/1@T"));
    EXPECT_NE(one.id(), other.id());
}

TEST(NewsRecords, GatherRequestWritesAllFiveKeys)
{
    NewsGatherRequest request;
    request.market = "india";
    EXPECT_EQ(encodedObject(request), (QJsonObject{{"symbol", ""}, {"market", "india"}, {"lookback_hours", 24},
                                                   {"topics", QJsonArray{}}, {"max_items", 25}}));
    // JSON has no form for NaN, so the encode as a whole fails. encodeJson is called directly
    // because encodedObject would report that expected failure as a test failure.
    request.lookback_hours = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(encodeJson(request).has_value()) << "NaN is never written";
}

TEST(GatewayRecords, ChannelStatusLabel)
{
    struct Row { const char *json; const char *label; };
    // The rows fix the order of precedence: a non-empty setup_required, then a non-empty
    // last_error, then connected, then configured, and otherwise "off". The second row is
    // connected and has an error, yet shows the setup text. Empty strings are passed over, and
    // ready, blocked_by_user and conflict on their own do not change the label.
    const Row rows[] = {
        {"{}", "off"},
        {R"({"connected":true,"setup_required":"bot token","last_error":"e"})", "setup: bot token"},
        {R"({"connected":true,"setup_required":"","last_error":"401 from Telegram"})", "401 from Telegram"},
        {R"({"connected":true,"setup_required":"","last_error":""})", "connected"},
        {R"({"configured":true,"connected":false})", "configured (connecting\u2026)"},
        {R"({"ready":true,"blocked_by_user":true,"conflict":true})", "off"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(decodeText<GatewayChannelState>(row.json)->statusLabel(), QString::fromUtf8(row.label)) << row.json;
}

TEST(GatewayRecords, MinimalStateAndSignInReply)
{
    const auto g = decodeText<GatewayStatePayload>(R"({"enabled":false,"channels":{}})");
    EXPECT_FALSE(g->enabled);
    EXPECT_TRUE(g->channels.isEmpty());
    // The trailing underscore is needed because operator is a C++ keyword.
    EXPECT_FALSE(g->notifier || g->operator_ || g->ok);
    EXPECT_EQ(*decodeText<CodexLoginResponse>(R"({"ok":false})"), CodexLoginResponse{});
}

TEST(ProfileRecords, DefaultsEncodingAndEquality)
{
    const auto only = decodeText<FinancialProfile>(R"({"horizon":"5y"})");
    FinancialProfile expected;
    expected.horizon = "5y";
    EXPECT_EQ(*only, expected);

    FinancialProfile p;
    // A fresh profile writes 15 keys. Setting cashPct adds a sixteenth, so an unset percentage is
    // omitted rather than sent as null or 0, whereas an empty goals list is still written as an
    // array.
    EXPECT_EQ(encodedObject(p).size(), 15);
    p.cashPct = 10;
    const QJsonObject withCash = encodedObject(p);
    EXPECT_EQ(withCash.size(), 16);
    EXPECT_EQ(withCash.value("cash_pct").toDouble(), 10);
    EXPECT_TRUE(withCash.value("goals").isArray());
    p.corePct = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeJson(p).has_value());

    const auto saved = decodeJson<ProfileResponse>(fixtureBytes("profile.save.json"));
    ASSERT_TRUE(saved && saved->profile);
    const auto roundTrip = decodeJson<FinancialProfile>(*encodeJson(*saved->profile));
    EXPECT_EQ(*roundTrip, *saved->profile);

    FinancialProfile a, b;
    a.goals = {"growth", "income"};
    b.goals = {"income", "growth"};
    EXPECT_NE(a, b) << "goal order matters";
    // Copying first removes the difference in goals, leaving horizon as the only field under test.
    // The two spellings differ in code units, é as one character against e plus a combining
    // accent, so a plain QString comparison would call them different.
    a = b;
    a.horizon = QStringLiteral("caf\u00e9");
    b.horizon = QStringLiteral("cafe\u0301");
    EXPECT_EQ(a, b) << "canonically equivalent texts are equal";
    b.satellitePct = 0;
    EXPECT_NE(a, b) << "an absent percentage differs from 0";
}

TEST(ProfileRecords, IsEmpty)
{
    FinancialProfile p;
    EXPECT_TRUE(p.isEmpty());
    // Currency, tax regime and consent do not count as content, so a profile holding just these is
    // still empty.
    p.homeCurrency = "INR";
    p.taxRegime = "new";
    p.consent = true;
    EXPECT_TRUE(p.isEmpty());
    // A single space already counts, as the text is not trimmed before the check.
    p.riskComfort = " ";
    EXPECT_FALSE(p.isEmpty());
    p = {};
    p.markets = {"india"};
    EXPECT_FALSE(p.isEmpty());
}

TEST(CapabilityRecords, StatusLabels)
{
    struct Row { const char *status; const char *label; };
    // Matching is case-sensitive: "connect" gets its label, while "Connect" is shown as it came,
    // like the unlisted "beta_plan". Only an empty status becomes "Unknown".
    const Row rows[] = {
        {"connect", "Connected \u2014 Kite Connect plan"},
        {"connect_no_history", "Connected \u2014 quotes only, no historical data"},
        {"personal", "Connected \u2014 Personal plan"},
        {"token_expired", "Token expired \u2014 re-login required"},
        {"not_configured", "Not configured"},
        {"free_tier", "Key saved \u2014 free tier"},
        {"paid", "Key saved \u2014 paid plan"},
        {"subscribed", "Key saved \u2014 fundamentals enabled"},
        {"key_rejected", "Key rejected \u2014 check the API key"},
        {"no_coverage", "Key saved \u2014 no data for the probe symbol"},
        {"error", "Probe failed"},
        {"unprobed", "Configured \u2014 not yet probed"},
        {"keyless", "Working \u2014 no key required"},
        {"Connect", "Connect"},
        {"beta_plan", "beta_plan"},
        {"", "Unknown"},
    };
    for (const Row &row : rows) {
        ProviderCapabilityRow r;
        r.status = QString::fromUtf8(row.status);
        EXPECT_EQ(r.statusLabel(), QString::fromUtf8(row.label)) << row.status;
    }
}

TEST(CapabilityRecords, CoveredCapabilities)
{
    ProviderCapabilityRow r;
    // The result holds the capabilities flagged false, followed by the missing list in its own
    // order: holdings, then history and news. Being flagged true does not remove news, because it
    // is also listed as missing.
    r.capabilities = {{"news", true}, {"holdings", false}};
    r.missing = {"history", "news"};
    EXPECT_EQ(r.coveredCapabilities(), (QStringList{"holdings", "history", "news"}));
    r.capabilities = {{"options", true}};
    r.missing = {};
    EXPECT_TRUE(r.coveredCapabilities().isEmpty());
}

TEST(SafeExternalURL, Table)
{
    struct Row { std::optional<QString> text; const char *expected; };
    // A null expectation means the text is refused. An http link is rewritten to https in whatever
    // case it was typed, keeping its port, so :8080 survives. A link that is already https stays
    // as written, down to "HtTpS" and %20. Refused are texts without a scheme or host, other
    // schemes, and a space in the host or before the link.
    const Row rows[] = {
        {"http://example.com:8080/a/b?q=1&r=2#frag", "https://example.com:8080/a/b?q=1&r=2#frag"},
        {"HTTP://example.com:8080/a?q#f", "https://example.com:8080/a?q#f"},
        {"https://user@news.example.in/story", "https://user@news.example.in/story"},
        {"HTTPS://news.example.in/Story", "HTTPS://news.example.in/Story"},
        {"HtTpS://News.Example.in/A%20b?X=1", "HtTpS://News.Example.in/A%20b?X=1"},
        {"Http://Example.com/Path?Q=A%2Fb#Frag", "https://Example.com/Path?Q=A%2Fb#Frag"},
        {std::nullopt, nullptr},
        {"", nullptr},
        {"example.com/path", nullptr},
        {"ftp://example.com/file", nullptr},
        {"mailto:someone@example.com", nullptr},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"https:///nohost", nullptr},
        {"https://exa mple.com/", nullptr},
        {" https://example.com/", nullptr},
    };
    for (const Row &row : rows) {
        const auto url = safeExternalURL(row.text);
        const std::string input = row.text ? row.text->toStdString() : "<none>";
        if (!row.expected) {
            // The streamed message is evaluated only when the expectation fails, which is when url
            // holds a value, so dereferencing it here is valid.
            EXPECT_FALSE(url.has_value()) << input << " -> " << url->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(url.has_value()) << input;
        EXPECT_EQ(url->toString().toStdString(), row.expected) << input;
        // What the browser is handed is the same link.
        EXPECT_TRUE(url->url().isValid()) << input;
        EXPECT_EQ(url->url(), QUrl(QString::fromUtf8(row.expected))) << input;
    }
}

TEST(PortfolioRecords, EmptyObjectsTakeTheirDefaults)
{
    const auto h = decodeText<EnrichedHolding>("{}");
    EXPECT_EQ(*h, EnrichedHolding{});
    EXPECT_EQ(h->assetClass, "unknown");
    EXPECT_EQ(h->chartProvider, "none");
    EXPECT_EQ(h->sparkSpan, "none");
    // Missing amounts and texts stay unset rather than becoming 0 or "", so an unknown price can
    // be told from a price of zero. The labels checked above take the words "unknown" and "none"
    // instead.
    EXPECT_FALSE(h->marketValue || h->price || h->exchange || h->priceSource);

    const auto index = decodeText<MarketIndex>("{}");
    EXPECT_EQ(index->spec, "");
    EXPECT_EQ(index->label, "");
    EXPECT_EQ(*decodeText<OverviewError>("{}"), OverviewError{});

    const auto overview = decodeText<PortfolioOverview>("{}");
    EXPECT_EQ(*overview, PortfolioOverview{});
    EXPECT_EQ(overview->totals, OverviewTotals{});

    const auto chart = decodeText<ChartPayload>("{}");
    EXPECT_EQ(chart->interval, "day");
    EXPECT_EQ(chart->provider, "none");
    EXPECT_EQ(chart->assetClass, "unknown");

    const auto sync = decodeText<PortfolioSyncResult>(R"({"ok":true})");
    EXPECT_EQ(*sync, (PortfolioSyncResult{true, std::nullopt, std::nullopt, std::nullopt}));
}
