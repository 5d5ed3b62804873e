// Every reply fixture decodes as its type, and a table of edits per reply type shows which damage each
// decoder tolerates and the exact failure text of the rest.

#include "WireFixture.h"

#include <model/FinancialProfile.h>
#include <model/GatewayStatePayload.h>
#include <model/NewsStatePayload.h>
#include <model/PortfolioOverview.h>
#include <model/StatePayload.h>

#include <QDir>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Decodes a fixture for a test that goes on to read its fields. On failure it records the
// decoder's text and returns a default-built T, so T must be default constructible and optional
// members may be empty when the caller reads them.
template<class T>
T decodeFixture(const char *name)
{
    // Starts from the file's bytes rather than a parsed value, so the JSON parsing step is covered
    // as well.
    const auto result = decodeJson<T>(fixtureBytes(QString::fromUtf8(name)));
    if (!result) {
        // ASSERT cannot be used here because it returns without a value, which only a void
        // function allows. Hence the recorded failure and the explicit return.
        ADD_FAILURE() << name << ": " << result.error().describe().toStdString();
        return T{};
    }
    return *result;
}

} // namespace

// Works in two halves. First each listed reply is decoded with its type; then the files in the
// wire folder are compared with the names collected on the way. A new fixture fails the test until
// its name is put in one of the two lists.
TEST(WireFixtures, EveryFixtureDecodesAsTheReplyOfItsOperation)
{
    // The reply types differ, so each lambda hides its type behind the same shape, bytes in and
    // bool out. A failing row therefore gives the fixture's name but not the decoder's text. The
    // CSV, broker, activity and credentials replies all decode as one type, PortfolioSyncResult.
    const std::vector<std::pair<const char *, std::function<bool(const QByteArray &)>>> replies = {
        {"state.get.json", [](const QByteArray &b) { return decodeJson<StatePayload>(b).has_value(); }},
        {"chat.send.json", [](const QByteArray &b) { return decodeJson<ChatResponse>(b).has_value(); }},
        {"chat.history.json", [](const QByteArray &b) { return decodeJson<ChatHistoryResponse>(b).has_value(); }},
        {"news.state.json", [](const QByteArray &b) { return decodeJson<NewsStatePayload>(b).has_value(); }},
        {"news.gather.json", [](const QByteArray &b) { return decodeJson<NewsGatherResult>(b).has_value(); }},
        {"gateway.state.json", [](const QByteArray &b) { return decodeJson<GatewayStatePayload>(b).has_value(); }},
        {"gateway.reload.json", [](const QByteArray &b) { return decodeJson<GatewayReloadResponse>(b).has_value(); }},
        {"llm.codexLogin.json", [](const QByteArray &b) { return decodeJson<CodexLoginResponse>(b).has_value(); }},
        {"profile.get.json", [](const QByteArray &b) { return decodeJson<ProfileResponse>(b).has_value(); }},
        {"profile.save.json", [](const QByteArray &b) { return decodeJson<ProfileSaveResponse>(b).has_value(); }},
        {"providers.capability.json", [](const QByteArray &b) { return decodeJson<CapabilityResponse>(b).has_value(); }},
        {"portfolio.state.json", [](const QByteArray &b) { return decodeJson<PortfolioSnapshot>(b).has_value(); }},
        {"portfolio.overview.json", [](const QByteArray &b) { return decodeJson<PortfolioOverview>(b).has_value(); }},
        {"portfolio.syncCsv.json", [](const QByteArray &b) { return decodeJson<PortfolioSyncResult>(b).has_value(); }},
        {"portfolio.syncBroker.json", [](const QByteArray &b) { return decodeJson<PortfolioSyncResult>(b).has_value(); }},
        {"portfolio.syncActivity.json", [](const QByteArray &b) { return decodeJson<PortfolioSyncResult>(b).has_value(); }},
        {"portfolio.credentials.json", [](const QByteArray &b) { return decodeJson<PortfolioSyncResult>(b).has_value(); }},
        {"market.chart.json", [](const QByteArray &b) { return decodeJson<ChartPayload>(b).has_value(); }},
        {"market.levels.json", [](const QByteArray &b) { return decodeJson<PriceLevels>(b).has_value(); }},
    };
    // Filled by the loop itself, so a fixture added to the table above counts as covered without a
    // second entry.
    QStringList covered;
    for (const auto &[name, decodes] : replies) {
        EXPECT_TRUE(decodes(fixtureBytes(QString::fromUtf8(name)))) << name;
        covered << QString::fromUtf8(name);
    }
    // The canned replies of the other operations are decoded by the suites of their types (research wire
    // types, IPO) and through their endpoints against the fake core (control).
    covered << QStringList{
        "chat.historyClear.json", "flags.set.json", "fundamentals.gather.json", "fundamentals.statements.json",
        "health.get.json", "ipo.current.json", "ipo.discover.json", "ipo.list.json", "ipo.open.json",
        "ipo.refresh.json", "ipo.restart.json", "ipo.state.json", "market.search.json", "news.feedSet.json",
        "planning.catalog.json", "planning.compute.json", "portfolio.activity.json", "profile.delete.json",
        "research.advance.json", "research.audit.json", "research.briefSet.json", "research.briefSuggest.json",
        "research.calibration.json", "research.checklist.json", "research.inputSubmit.json", "research.inputs.json",
        "research.macroSheet.json", "research.open.json", "research.redoStage.json", "research.report.json",
        "research.restart.json", "research.state.json", "research.tripwireCheck.json", "research.valuation.json",
        "runtime.config.json", "shutdown.request.json", "voice.abort.json", "voice.actionReceipt.json",
        "voice.context.json", "voice.sessionCreate.json", "voice.sessionEnd.json", "voice.turn.json",
    };
    // A fixture nobody decodes is a fixture nobody checks.
    const QStringList present = QDir(QStringLiteral(QUORVANTA_FIXTURES_DIR "/wire")).entryList({"*.json"}, QDir::Files);
    // The comparison runs from the folder to the list: a file without an entry fails, an entry
    // without a file is not noticed at this point. The folder listing does not descend, so
    // fixtures in subfolders are outside this check.
    for (const QString &name : present)
        EXPECT_TRUE(covered.contains(name)) << "unchecked fixture " << name.toStdString();
}

// Goes beyond "it decodes" and compares values from the nested parts of the reply. The expected
// figures are those of state.get.json, so a change to that fixture has to be carried over here and
// to the mutation rows that rely on its values.
TEST(WireFixtures, StateFixtureCarriesEveryNestedReport)
{
    const auto s = decodeFixture<StatePayload>("state.get.json");
    EXPECT_EQ(s.llm.provider, "anthropic");
    EXPECT_EQ(s.positions->open, 4);
    // The fixture's positions carry open but no count. A missing number must read as absent, not
    // as 0.
    EXPECT_EQ(s.positions->count, std::nullopt);
    // ASSERT, because the next line dereferences the optional; the supervisor and context parts
    // are guarded in the same way.
    ASSERT_TRUE(s.news);
    // On the wire each failed provider is an object with a provider key; decoding keeps just the
    // names.
    EXPECT_EQ(s.news->providersFailed, QStringList{"gnews"});
    ASSERT_TRUE(s.supervisor);
    EXPECT_EQ(s.supervisor->recent.size(), 2);
    // The second activity row is a failed one. That gives the "activity ok null" mutation below
    // its meaning: it edits this same row and expects true.
    EXPECT_FALSE(s.supervisor->recent[1].ok);
    ASSERT_TRUE(s.context);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(s.context->retrieved.ids, (QList<qint64>{118, 131}));
    EXPECT_EQ(s.context->summariesUsed.schemaVersion, 2);
}

// Separates the fields that fail the whole reply when damaged from those that merely read as
// absent. Moving a field from one group to the other changes what a single bad value costs the
// user, so each group has its own rows.
TEST(WireMutations, StatePayload)
{
    // Each row edits a fresh copy of the fixture, so rows do not build on one another. Failure
    // texts come in two forms: a missing key is named with its parent, as in "missing key key_set
    // under llm", while a wrong type gives the full dotted path, as in "positions.cap is not an
    // integer". An integer may be written 5.0 but not 5.5 or "5", and a boolean may not be written
    // as 1.
    runMutations<StatePayload>("state.get.json", {
        {"llm missing", Edit::remove("llm"), "missing key llm"},
        {"connected missing", Edit::remove("connected"), "missing key connected"},
        {"uptime missing", Edit::remove("uptime_s"), "missing key uptime_s"},
        {"version missing", Edit::remove("version"), "missing key version"},
        {"llm key_set missing", Edit::remove("llm.key_set"), "missing key key_set under llm"},
        {"llm null", Edit::json("llm", "null"), "llm was null, expected an object"},
        {"version null", Edit::json("version", "null"), "version was null, expected a string"},
        {"version a number", Edit::json("version", "9"), "version is not a string"},
        {"connected as 1", Edit::json("connected", "1"), "connected is not a boolean"},
        {"camelCase key is not the key", Edit::json("llm", R"({"provider":"a","model":"b","keySet":true})"),
         "missing key key_set under llm"},
        {"uptime an integer", Edit::json("uptime_s", "12"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.uptime_s, 12.0); }},
        {"uptime as text", Edit::json("uptime_s", "\"12\""), "uptime_s is not a number"},
        {"cap written 5.0", Edit::json("positions.cap", "5.0"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.positions->cap, 5); }},
        {"cap 5.5", Edit::json("positions.cap", "5.5"), "positions.cap is not an integer"},
        {"cap as text", Edit::json("positions.cap", "\"5\""), "positions.cap is not an integer"},
        {"positions empty", Edit::json("positions", "{}"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.positions, StatePayload::CountCap{}); }},
        {"mode null", Edit::json("mode", "null"), nullptr, [](const StatePayload &s) { EXPECT_FALSE(s.mode); }},
        {"unknown key", Edit::json("extra", R"({"x":[1]})"), nullptr},
        {"supervisor concerns as text", Edit::json("supervisor.concerns", "\"none\""), "supervisor.concerns is not a list"},
        {"supervisor concern a number", Edit::json("supervisor.concerns.0", "3"), "supervisor.concerns.0 is not an object"},
        {"supervisor calls as text reads absent", Edit::json("supervisor.calls", "\"12\""), nullptr,
         [](const StatePayload &s) {
             // The supervisor's calls and ok are lenient: text, a fraction or a 1 in place of a
             // boolean makes the field absent and the reply still decodes. Its active flag and its
             // concerns list are strict, and damage there fails the whole reply.
             EXPECT_EQ(s.supervisor->calls, std::nullopt);
             // Shows that the bad calls value costs that field alone; the rest of the supervisor
             // report is still read.
             EXPECT_EQ(s.supervisor->concerns.size(), 1);
         }},
        {"supervisor calls 12.5 reads absent", Edit::json("supervisor.calls", "12.5"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.supervisor->calls, std::nullopt); }},
        {"supervisor calls 12.0", Edit::json("supervisor.calls", "12.0"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.supervisor->calls, 12); }},
        {"supervisor ok as 1 reads absent", Edit::json("supervisor.ok", "1"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.supervisor->ok, std::nullopt); }},
        {"supervisor active as 1", Edit::json("supervisor.active", "1"), "supervisor.active is not a boolean"},
        {"activity row tool a number", Edit::json("supervisor.recent.1.tool", "4"), "supervisor.recent.1.tool is not a string"},
        {"activity ok null counts as success", Edit::json("supervisor.recent.1.ok", "null"), nullptr,
         [](const StatePayload &s) { EXPECT_TRUE(s.supervisor->recent[1].ok); }},
        {"context soft budget as text", Edit::json("context.soft_budget", "\"60000\""), "context.soft_budget is not an integer"},
        {"context prompt epoch as text reads absent", Edit::json("context.prompt_epoch", "\"3\""), nullptr,
         [](const StatePayload &s) {
             // The prompt epoch is lenient although its neighbour soft_budget is strict: the same
             // kind of damage, a number sent as text, fails the reply in the row just before.
             EXPECT_EQ(s.context->promptEpoch, std::nullopt);
             EXPECT_EQ(s.context->softBudget, 60000);
         }},
        {"context retrieved ids as text", Edit::json("context.retrieved.ids", "\"118\""), nullptr,
         [](const StatePayload &s) {
             // The count must survive when ids is unusable. A damaged count, by contrast, fails
             // the reply, as the next row shows.
             EXPECT_EQ(s.context->retrieved.count, 2);
             // Absent rather than an empty list, so "unreadable" and "nothing retrieved" stay
             // distinct.
             EXPECT_EQ(s.context->retrieved.ids, std::nullopt);
         }},
        {"context retrieved count as text", Edit::json("context.retrieved.count", "\"2\""),
         "context.retrieved.count is not an integer"},
        {"context summaries null", Edit::json("context.summaries_used", "null"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.context->summariesUsed, ContextHealth::Summaries{}); }},
        {"news coverage 18.0", Edit::json("news.coverage", "18.0"), nullptr,
         [](const StatePayload &s) { EXPECT_EQ(s.news->coverage, 18); }},
        {"news failed provider as text", Edit::json("news.providers_failed", R"(["gnews"])"),
         "news.providers_failed.0 is not an object"},
    });
}

// Covers a strict reply and a tolerant one. A fatal failure in the first table only leaves
// runMutations, so the second table is still run.
TEST(WireMutations, ChatReplies)
{
    // An empty context and a null context are different results: {} decodes to a context with
    // default values, null to no context at all. Inside a context that is present the types are
    // strict, so 4096.5 reserve tokens or a text among the retrieved ids fails the reply, and the
    // latter is reported with its position, context.retrieved.ids.0.
    runMutations<ChatResponse>("chat.send.json", {
        {"reply missing", Edit::remove("reply"), "missing key reply"},
        {"turns missing", Edit::remove("turns_used"), "missing key turns_used"},
        {"exit reason null", Edit::json("exit_reason", "null"), "exit_reason was null, expected a string"},
        {"turns 2.0", Edit::json("turns_used", "2.0"), nullptr, [](const ChatResponse &c) { EXPECT_EQ(c.turns_used, 2); }},
        {"turns as text", Edit::json("turns_used", "\"2\""), "turns_used is not an integer"},
        {"reserve tokens a fraction", Edit::json("context.reserve_tokens", "4096.5"), "context.reserve_tokens is not an integer"},
        {"retrieved ids of texts", Edit::json("context.retrieved.ids", R"(["a"])"), "context.retrieved.ids.0 is not an integer"},
        {"context empty", Edit::json("context", "{}"), nullptr,
         [](const ChatResponse &c) { EXPECT_EQ(c.context, ChatResponseContext{}); }},
        {"context null", Edit::json("context", "null"), nullptr, [](const ChatResponse &c) { EXPECT_FALSE(c.context); }},
    });
    // The history tolerates what is missing but not what is wrong. Without ok the reply still
    // decodes and ok tests as false, null messages become an empty list, and {} is a message with
    // default values. A role sent as a number or a ts sent as text fails, with the message's index
    // in the path.
    runMutations<ChatHistoryResponse>("chat.history.json", {
        {"ok missing", Edit::remove("ok"), nullptr, [](const ChatHistoryResponse &h) { EXPECT_FALSE(h.ok); }},
        {"messages null", Edit::json("messages", "null"), nullptr,
         [](const ChatHistoryResponse &h) { EXPECT_TRUE(h.messages.isEmpty()); }},
        {"role a number", Edit::json("messages.0.role", "1"), "messages.0.role is not a string"},
        {"ts as text", Edit::json("messages.1.ts", "\"1765526004\""), "messages.1.ts is not a number"},
        {"message not an object", Edit::json("messages.2", "\"hi\""), "messages.2 is not an object"},
        {"message empty", Edit::json("messages.0", "{}"), nullptr,
         [](const ChatHistoryResponse &h) { EXPECT_EQ(h.messages[0], ChatHistoryMessage{}); }},
    });
}

// Both replies fill in defaults for missing parts, while a part that is present is mostly held to
// its type. The rows mark where that line runs for each part.
TEST(WireMutations, NewsReplies)
{
    // A caps member must be a number even when it is not one of the limits checked here, so
    // caps.note fails both as text and as null. The item limit may be a fraction, which is cut
    // off: 20.9 gives 20. A number such as 1e300 has no 64-bit value, so it is refused with its
    // own message. The trust tier and the quota are stricter: 2.0 passes for the tier, a number
    // sent as text fails for either.
    runMutations<NewsStatePayload>("news.state.json", {
        {"caps member as text", Edit::json("caps.note", "\"x\""), "caps.note is not a number"},
        {"caps member null", Edit::json("caps.note", "null"), "caps.note was null, expected a number"},
        {"max items 20.9", Edit::json("caps.max_items_default", "20.9"), nullptr,
         [](const NewsStatePayload &n) { EXPECT_EQ(n.maxItemsDefault, 20); }},
        {"max items beyond 64 bits", Edit::json("caps.max_items_default", "1e300"),
         "caps.max_items_default is malformed: the item limit does not fit a 64-bit integer"},
        {"caps missing", Edit::remove("caps"), nullptr,
         [](const NewsStatePayload &n) {
             // With caps gone, both limits fall back to the defaults of the type, 6 hours and 12
             // items. Changing those defaults means changing these two lines.
             EXPECT_EQ(n.lookbackDefaultHours, 6);
             EXPECT_EQ(n.maxItemsDefault, 12);
         }},
        {"trust tier as text", Edit::json("feeds.0.trust_tier", "\"2\""), "feeds.0.trust_tier is not an integer"},
        {"trust tier 2.0", Edit::json("feeds.0.trust_tier", "2.0"), nullptr,
         [](const NewsStatePayload &n) { EXPECT_EQ(n.feeds[0].trustTier, 2); }},
        {"last gather failed provider empty", Edit::json("last_gather.providers_failed.0", "{}"),
         "missing key provider under last_gather.providers_failed.0"},
        {"quota as text", Edit::json("providers.0.quota_cap", "\"100\""), "providers.0.quota_cap is not an integer"},
    });
    // Signals may be left out altogether, which gives empty signals, but a signals object that is
    // present needs its keys, so {} fails on catalysts. A missing lookback reads as 24 hours. Top
    // sources are pairs of name and count: an entry that is not a list fails the reply, while a
    // pair whose count is text or too large is skipped. Replacing the second pair with a bad one
    // therefore leaves 1.
    runMutations<NewsGatherResult>("news.gather.json", {
        {"signals empty", Edit::json("signals", "{}"), "missing key catalysts under signals"},
        {"signals missing", Edit::remove("signals"), nullptr,
         [](const NewsGatherResult &g) { EXPECT_EQ(g.signals, NewsSignals{}); }},
        {"term count missing", Edit::remove("signals.risks.0.count"), "missing key count under signals.risks.0"},
        {"term count 1.0", Edit::json("signals.risks.0.count", "1.0"), nullptr,
         [](const NewsGatherResult &g) { EXPECT_EQ(g.signals.risks[0].count, 1); }},
        {"lookback missing", Edit::remove("lookback_hours"), nullptr,
         [](const NewsGatherResult &g) { EXPECT_EQ(g.lookbackHours, 24); }},
        {"by freshness 3.5", Edit::json("digest.by_freshness.fresh", "3.5"), "digest.by_freshness.fresh is not an integer"},
        {"top sources bare text", Edit::json("digest.top_sources.1", "\"Mint\""), "digest.top_sources.1 is not a list"},
        {"top sources count as text is skipped", Edit::json("digest.top_sources.1", R"(["ET","7"])"), nullptr,
         [](const NewsGatherResult &g) { EXPECT_EQ(g.digest.topSources.size(), 1); }},
        {"top sources huge count is skipped", Edit::json("digest.top_sources.1", R"(["ET",1e300])"), nullptr,
         [](const NewsGatherResult &g) { EXPECT_EQ(g.digest.topSources.size(), 1); }},
        {"item source count as text", Edit::json("items.0.source_count", "\"4\""), "items.0.source_count is not an integer"},
        {"item image null", Edit::json("items.0.image_url", "null"), nullptr,
         [](const NewsGatherResult &g) { EXPECT_FALSE(g.items[0].imageUrl); }},
        {"camelCase image key is ignored", Edit::json("items.1.imageUrl", "\"https://img.example.in/x.jpg\""), nullptr,
         [](const NewsGatherResult &g) { EXPECT_FALSE(g.items[1].imageUrl); }},
        {"failed providers as texts", Edit::json("providers_failed", R"(["gnews"])"), "providers_failed.0 is not an object"},
        {"warnings of numbers", Edit::json("warnings", "[1]"), "warnings.0 is not a string"},
    });
}

// Covers the gateway state, the reload reply that nests it, and the sign-in reply. They require
// their main keys, so a missing one is named instead of being read as switched off.
TEST(WireMutations, GatewayAndSignIn)
{
    // Channels are looked up by name in an object, so an empty list is refused even though it
    // holds no channels. Replacing discord with an object that has only the unknown key
    // setupRequired leaves nothing the decoder reads, and the status label falls to "off". A null
    // notifier reads as absent, but one that is present must say whether it is running.
    runMutations<GatewayStatePayload>("gateway.state.json", {
        {"enabled missing", Edit::remove("enabled"), "missing key enabled"},
        {"channels missing", Edit::remove("channels"), "missing key channels"},
        {"channels a list", Edit::json("channels", "[]"), "channels is not an object"},
        {"channel not an object", Edit::json("channels.discord", "\"off\""), "channels.discord is not an object"},
        {"camelCase channel keys are ignored", Edit::json("channels.discord", R"({"setupRequired":"token"})"), nullptr,
         [](const GatewayStatePayload &g) { EXPECT_EQ(g.channels["discord"].statusLabel(), "off"); }},
        {"messages sent 3.0", Edit::json("channels.telegram.messages_sent", "3.0"), nullptr,
         [](const GatewayStatePayload &g) { EXPECT_EQ(g.channels["telegram"].messages_sent, 3); }},
        {"updates as text", Edit::json("channels.telegram.updates_received", "\"3\""),
         "channels.telegram.updates_received is not an integer"},
        {"unsupported platform a number", Edit::json("unsupported_platforms.whatsapp", "1"),
         "unsupported_platforms.whatsapp is not a string"},
        {"notifier running missing", Edit::remove("notifier.running"), "missing key running under notifier"},
        {"notifier null", Edit::json("notifier", "null"), nullptr,
         [](const GatewayStatePayload &g) { EXPECT_FALSE(g.notifier); }},
    });
    // The reload reply carries a gateway state under its gateway key, and an error inside it is
    // reported with that prefix: "gateway.enabled is not a boolean" rather than "enabled is not a
    // boolean".
    runMutations<GatewayReloadResponse>("gateway.reload.json", {
        {"gateway missing", Edit::remove("gateway"), "missing key gateway"},
        {"ok missing", Edit::remove("ok"), "missing key ok"},
        {"nested enabled as text", Edit::json("gateway.enabled", "\"yes\""), "gateway.enabled is not a boolean"},
    });
    // The ok flag is required and may not be null, whereas a null url is accepted and reads as
    // absent. A user code has to be sent as text: the number 1234 is refused, not converted.
    runMutations<CodexLoginResponse>("llm.codexLogin.json", {
        {"ok missing", Edit::remove("ok"), "missing key ok"},
        {"ok null", Edit::json("ok", "null"), "ok was null, expected a boolean"},
        {"user code a number", Edit::json("user_code", "1234"), "user_code is not a string"},
        {"url null", Edit::json("url", "null"), nullptr, [](const CodexLoginResponse &c) { EXPECT_FALSE(c.url); }},
    });
}

// Pairs a profile reply that insists on ok with a capability reply that does without it. In both,
// values nested further down must still have the right type.
TEST(WireMutations, ProfileAndCapability)
{
    // A percentage sent as the integer 60 reads as 60.0, but the text "60" is refused. The
    // camelCase row adds corePct with 5 beside the real key and expects 70.0, so the added key has
    // no effect. In the goals row the first entry is valid and the second is not, which is why the
    // path ends in 1. A null horizon becomes an empty text, while a null profile means no profile.
    runMutations<ProfileResponse>("profile.get.json", {
        {"ok missing", Edit::remove("ok"), "missing key ok"},
        {"profile null", Edit::json("profile", "null"), nullptr, [](const ProfileResponse &p) { EXPECT_FALSE(p.profile); }},
        {"core pct 60", Edit::json("profile.core_pct", "60"), nullptr,
         [](const ProfileResponse &p) { EXPECT_EQ(p.profile->corePct, 60.0); }},
        {"core pct as text", Edit::json("profile.core_pct", "\"60\""), "profile.core_pct is not a number"},
        {"camelCase percentage is ignored", Edit::json("profile.corePct", "5"), nullptr,
         [](const ProfileResponse &p) { EXPECT_EQ(p.profile->corePct, 70.0); }},
        {"goals holding a number", Edit::json("profile.goals", R"(["growth",3])"), "profile.goals.1 is not a string"},
        {"consent as 1", Edit::json("profile.consent", "1"), "profile.consent is not a boolean"},
        {"horizon null", Edit::json("profile.horizon", "null"), nullptr,
         [](const ProfileResponse &p) { EXPECT_EQ(p.profile->horizon, QString()); }},
    });
    // Capabilities form an object of booleans keyed by name, so neither a list nor the text "yes"
    // is accepted. A null warning status reads as absent and the warning itself is kept. A missing
    // ok does not fail the reply and tests as false.
    runMutations<CapabilityResponse>("providers.capability.json", {
        {"capabilities a list", Edit::json("providers.0.capabilities", "[]"), "providers.0.capabilities is not an object"},
        {"capability as text", Edit::json("providers.0.capabilities.history", "\"yes\""),
         "providers.0.capabilities.history is not a boolean"},
        {"probed ts as text", Edit::json("providers.1.probed_ts", "\"1765526391\""), "providers.1.probed_ts is not a number"},
        {"warning status null", Edit::json("warnings.0.status", "null"), nullptr,
         [](const CapabilityResponse &c) { EXPECT_FALSE(c.warnings[0].status); }},
        {"ok missing", Edit::remove("ok"), nullptr, [](const CapabilityResponse &c) { EXPECT_FALSE(c.ok); }},
    });
}

// The snapshot and the sync result require ok; the overview, chart and price levels decode without
// it or without most of their keys. All five refuse a value of the wrong type in the rows below.
TEST(WireMutations, PortfolioReplies)
{
    // A holding needs its id and quantity and an account its venue, but a holding without a
    // currency is accepted. Keys are matched with case: the row with "ID" supplies a symbol and a
    // quantity as well, so the missing id is the one thing left to report. An id written 11.0 is
    // the integer 11.
    runMutations<PortfolioSnapshot>("portfolio.state.json", {
        {"ok missing", Edit::remove("ok"), "missing key ok"},
        {"holding qty missing", Edit::remove("holdings.0.qty"), "missing key qty under holdings.0"},
        {"holding id null", Edit::json("holdings.1.id", "null"), "holdings.1.id was null, expected an integer"},
        {"holding id 11.0", Edit::json("holdings.0.id", "11.0"), nullptr,
         [](const PortfolioSnapshot &s) { EXPECT_EQ((*s.holdings)[0].id, 11); }},
        {"holding id as text", Edit::json("holdings.0.id", "\"11\""), "holdings.0.id is not an integer"},
        {"camelCase id is not the key", Edit::json("holdings.0", R"({"ID":11,"symbol":"X","qty":1})"),
         "missing key id under holdings.0"},
        {"account venue missing", Edit::remove("accounts.0.venue"), "missing key venue under accounts.0"},
        {"holding currency missing", Edit::remove("holdings.0.currency"), nullptr,
         [](const PortfolioSnapshot &s) { EXPECT_FALSE((*s.holdings)[0].currency); }},
    });
    // Counts must be whole, so 2.5 imported rows are refused rather than cut to 2. A single text
    // is not taken as a list of one warning.
    runMutations<PortfolioSyncResult>("portfolio.syncCsv.json", {
        {"ok missing", Edit::remove("ok"), "missing key ok"},
        {"imported 2.5", Edit::json("imported", "2.5"), "imported is not an integer"},
        {"warnings a text", Edit::json("warnings", "\"row 4\""), "warnings is not a list"},
    });
    // Missing texts get something to show instead: the index row expects "NSE:NIFTY 50" when the
    // label is removed, and the currency total expects an em dash. Null totals become default
    // totals. Wrong types still fail at any depth, down to a single sparkline entry, so one bad
    // point loses the whole overview and not just its line.
    runMutations<PortfolioOverview>("portfolio.overview.json", {
        {"ok missing", Edit::remove("ok"), nullptr, [](const PortfolioOverview &p) { EXPECT_FALSE(p.ok); }},
        {"qty as text", Edit::json("holdings.0.qty", "\"25\""), "holdings.0.qty is not a number"},
        {"chart available as text", Edit::json("holdings.1.chart_available", "\"yes\""),
         "holdings.1.chart_available is not a boolean"},
        {"sparkline with text", Edit::json("holdings.0.sparkline.2", "\"1588\""), "holdings.0.sparkline.2 is not a number"},
        {"count 4.0", Edit::json("count", "4.0"), nullptr, [](const PortfolioOverview &p) { EXPECT_EQ(p.count, 4); }},
        {"by class count as text", Edit::json("by_class.cash.count", "\"1\""), "by_class.cash.count is not an integer"},
        {"index label missing", Edit::remove("indices.0.label"), nullptr,
         [](const PortfolioOverview &p) { EXPECT_EQ(p.indices[0].label, "NSE:NIFTY 50"); }},
        {"currency total currency missing", Edit::remove("by_currency.0.currency"), nullptr,
         [](const PortfolioOverview &p) { EXPECT_EQ(p.byCurrency[0].currency, QStringLiteral("\u2014")); }},
        {"error symbol a number", Edit::json("errors.0.symbol", "3"), "errors.0.symbol is not a string"},
        {"totals null", Edit::json("totals", "null"), nullptr,
         [](const PortfolioOverview &p) { EXPECT_EQ(p.totals, OverviewTotals{}); }},
    });
    // A chart without an interval reads as "day". The assetClass key is ignored because it is not
    // the key on the wire, so the class stays "equity". Each point needs its close, and the error
    // gives the point's index. A null benchmark reads as absent, but a benchmark that is present
    // has its points checked like the chart's own.
    runMutations<ChartPayload>("market.chart.json", {
        {"point close missing", Edit::remove("points.3.close"), "missing key close under points.3"},
        {"benchmark point ts as text", Edit::json("benchmark.points.0.ts", "\"1\""), "benchmark.points.0.ts is not a number"},
        {"interval missing", Edit::remove("interval"), nullptr, [](const ChartPayload &c) { EXPECT_EQ(c.interval, "day"); }},
        {"cached as 0", Edit::json("cached", "0"), "cached is not a boolean"},
        {"camelCase alias is ignored", Edit::json("assetClass", "\"index\""), nullptr,
         [](const ChartPayload &c) { EXPECT_EQ(c.assetClass, "equity"); }},
        {"benchmark null", Edit::json("benchmark", "null"), nullptr, [](const ChartPayload &c) { EXPECT_FALSE(c.benchmark); }},
    });
    // The bar count follows the integer rule used elsewhere: 248.0 is accepted, "248" is not. The
    // date must be text, so a number that looks like a date is refused.
    runMutations<PriceLevels>("market.levels.json", {
        {"bars 248.0", Edit::json("bars", "248.0"), nullptr, [](const PriceLevels &l) { EXPECT_EQ(l.bars, 248); }},
        {"bars as text", Edit::json("bars", "\"248\""), "bars is not an integer"},
        {"date a number", Edit::json("last_close_date", "20261211"), "last_close_date is not a string"},
        {"ok missing", Edit::remove("ok"), nullptr, [](const PriceLevels &l) { EXPECT_FALSE(l.ok); }},
    });
}

// The order in which a decoder reads its keys shows in its message. An empty state reply lacks
// llm, connected, uptime_s and version, yet the text names llm alone. Reordering the reads would
// change these texts.
TEST(WireMutations, EmptyObjectsAndRequiredKeys)
{
    // Tolerant replies decode from {}; strict replies name the first key they need.
    EXPECT_EQ(failureText<PortfolioSnapshot>("{}"), "missing key ok");
    EXPECT_EQ(failureText<PortfolioSyncResult>("{}"), "missing key ok");
    // Here the profile is present but empty, so the error shows that ok is still required when
    // other content has arrived.
    EXPECT_EQ(failureText<ProfileResponse>(R"({"profile":{}})"), "missing key ok");
    EXPECT_EQ(failureText<StatePayload>("{}"), "missing key llm");
    EXPECT_EQ(failureText<GatewayStatePayload>("{}"), "missing key enabled");
    // A reply of the wrong outer kind has no key to name, so the path is written as "(root)".
    EXPECT_EQ(failureText<ChatResponse>("[]"), "(root) is not an object");
    // decodeText records the decoder's message itself when decoding fails; the EXPECT around it
    // only uses the result, which would be empty in that case.
    EXPECT_TRUE(decodeText<PortfolioOverview>("{}"));
    EXPECT_TRUE(decodeText<ChartPayload>("{}"));
    EXPECT_TRUE(decodeText<PriceLevels>("{}"));
    EXPECT_TRUE(decodeText<NewsStatePayload>("{}"));
    EXPECT_TRUE(decodeText<NewsGatherResult>("{}"));
    EXPECT_TRUE(decodeText<ChatHistoryResponse>("{}"));
    EXPECT_TRUE(decodeText<CapabilityResponse>("{}"));
    // Only the start of the text is compared, because what follows the prefix describes the parse
    // error and is not fixed by this test.
    EXPECT_TRUE(failureText<ChartPayload>("<html>").startsWith("(root) is malformed: "));
}

// Guards the editing helper that the tables depend on. Qt writes the number 3.0 as 3, so edited
// first stores a placeholder text and then swaps it, quotes included, for the raw bytes. Here
// {"a":1} becomes an object holding the placeholder and then {"a":3.0}. Without the swap, the rows
// for 5.0 or 12.0 would test plain integers.
TEST(WireMutations, EditsKeepTheValueAsWritten)
{
    // Rows such as "an integer written 3.0" only mean something when the body carries "3.0" itself.
    const QByteArray body = edited(QJsonObject{{"a", 1}}, Edit::json("a", "3.0"));
    EXPECT_EQ(body, QByteArray(R"({"a":3.0})"));
    // Starts from an empty object, so the edit adds the key rather than replacing a value, and the
    // body is {"cap":3.0}. This follows the raw spelling through the decoder, which must accept it
    // as the integer 3.
    const auto s = decodeJson<StatePayload::CountCap>(edited(QJsonObject{}, Edit::json("cap", "3.0")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->cap, 3);
}
