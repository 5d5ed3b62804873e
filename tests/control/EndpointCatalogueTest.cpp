// Every operation the application issues, called once against the fake core: the request log shows the
// method, path, query and body the control API defines, and the canned reply decodes.
#include "LiveCore.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Waits for the task to finish and folds its result into a string: empty for success, the error's
// message otherwise. The result type T is dropped, which lets calls with quite different replies
// share the one `std::function` signature in EndpointRow.
template<class T>
QString outcome(QCoro::Task<std::expected<T, ControlError>> task)
{
    // A QCoro task can be moved but not copied, so it is handed on with a move.
    auto r = await(std::move(task));
    return r ? QString() : r.error().message();
}

// Chosen by overload resolution for calls whose error type is VoiceError, a variant that may hold
// a ControlError or something else.
template<class T>
QString outcome(QCoro::Task<std::expected<T, VoiceError>> task)
{
    auto r = await(std::move(task));
    if (r)
        return {};
    // `get_if` gives null when the variant holds another alternative. Such an error becomes the
    // fixed text below, so it can't be mistaken for the empty string that means success.
    if (const auto *e = std::get_if<ControlError>(&r.error()))
        return e->message();
    return QStringLiteral("voice call refused");
}

// Encodes a request and parses it back, so that bodies are compared as JSON objects, where key
// order and spacing don't count. A row that uses this checks that the client posts the request as
// encodeJson writes it; the field names are not spelled out in that row. `value()` throws if the
// encoding failed.
QJsonObject encoded(const auto &value)
{
    return QJsonDocument::fromJson(encodeJson(value).value()).object();
}

// One call and the request it must leave in the core's log. The strings are literals, so keeping
// bare pointers to them is enough.
struct EndpointRow
{
    // Labels failures and picks out the shutdown row; it isn't compared with anything in the
    // request.
    const char *name;
    // Takes the client as an argument, so the table can be built without one. The requests it
    // needs are captured by value, because the locals of `rows()` are gone by the time it runs.
    std::function<QString(const BridgeClient &)> call;
    const char *method;
    const char *path;
    // The values are the text that goes into the URL: 50 becomes "50" and true becomes "1". The
    // whole object is compared, so a parameter that isn't listed here fails the row too.
    QJsonObject query;
    // Mind the difference in the rows: `{}` leaves this unset and demands an empty body, while
    // `QJsonObject{}` demands a body that is an empty object, as gateway.reload does.
    std::optional<QJsonObject> body; // none: no body at all
};

// The market.chart row spells out the same four values in its query, so change them in both
// places.
ChartSubject chartSubject()
{
    ChartSubject s;
    s.symbol = QStringLiteral("INFY");
    s.exchange = QStringLiteral("NSE");
    s.venue = QStringLiteral("kite");
    s.currency = QStringLiteral("INR");
    return s;
}

// Builds the requests first, then a table in which each call holds its own copy of what it sends.
// The vector is returned by value, so the caller is free to reorder it.
std::vector<EndpointRow> rows()
{
    using C = const BridgeClient &;
    // Only the message is given, yet the chat.send row also expects a session_id of "default", so
    // that default is checked as well.
    const ChatRequest chat{QStringLiteral("How is INFY doing?")};
    NewsGatherRequest gather;
    gather.market = QStringLiteral("india");
    ResearchInputSubmit input;
    input.input_id = 7;
    input.mode = QStringLiteral("skip");
    StatementsIngestRequest statements;
    statements.csv = QStringLiteral("period,revenue\n2024,100\n");
    statements.symbol = QStringLiteral("INFY");
    MacroSheetRequest macro;
    macro.subject = QStringLiteral("INFY");
    macro.drivers.insert(QStringLiteral("repo_rate"), 6.5);
    FinancialProfile profile;
    profile.horizon = QStringLiteral("long");
    IPOCandidate candidate;
    candidate.canonicalName = QStringLiteral("Acme Ltd");
    candidate.offeringID = QStringLiteral("ipo-9");
    // Filled by position, so these values must follow the order of the struct's fields.
    VoiceTurnRequest turn{QStringLiteral("vs-1"), QStringLiteral("t-1"), QString(), QStringLiteral("rev"), {},
                          QStringLiteral("en-IN")};
    const ActionReceipt receipt{QStringLiteral("c-1"), QStringLiteral("open_dossier"), ActionReceipt::Status::executed,
                                QStringLiteral("Opened."), QStringLiteral("2025-01-31T09:05:07Z")};
    // The first field is left empty on purpose: the research.briefSet row expects
    // research_question to be sent as an empty string, not left out.
    const BridgeClient::Brief brief{QString(), QStringLiteral("Margins widen."), {QStringLiteral("Margins fall")}};

    // Some rows pin down how arguments are turned into parameters. An empty subject is left out by
    // researchInputs, which sends only status, but researchState sends it as an empty subject.
    // marketChart adds benchmark=1, which the caller didn't give, and priceLevels passes -5
    // through unchanged. requestShutdown takes a 4 that doesn't appear in its body, which is an
    // empty object.
    return {
        {"chat.history", [](C c) { return outcome(c.chatHistory(50)); }, "GET", "/chat/history", {{"limit", "50"}}, {}},
        {"gateway.state", [](C c) { return outcome(c.gatewayState()); }, "GET", "/gateway/state", {}, {}},
        {"ipo.current", [](C c) { return outcome(c.currentIPOs()); }, "GET", "/ipo/current", {}, {}},
        {"ipo.list", [](C c) { return outcome(c.ipoList()); }, "GET", "/ipo/list", {}, {}},
        {"ipo.state", [](C c) { return outcome(c.ipoState("ipo-9")); }, "GET", "/ipo/state", {{"offering_id", "ipo-9"}}, {}},
        {"market.chart", [](C c) { return outcome(c.marketChart(chartSubject(), 30)); }, "GET", "/market/chart",
         {{"symbol", "INFY"}, {"exchange", "NSE"}, {"venue", "kite"}, {"currency", "INR"}, {"range", "30"}, {"benchmark", "1"}},
         {}},
        {"market.levels", [](C c) { return outcome(c.priceLevels("INFY", "NSE", "kite", "INR", -5)); }, "GET",
         "/market/levels",
         {{"symbol", "INFY"}, {"exchange", "NSE"}, {"venue", "kite"}, {"currency", "INR"}, {"recent_days", "-5"}}, {}},
        {"market.search", [](C c) { return outcome(c.searchSymbols("tata")); }, "GET", "/market/search", {{"q", "tata"}}, {}},
        {"news.state", [](C c) { return outcome(c.newsState()); }, "GET", "/news/state", {}, {}},
        {"planning.catalog", [](C c) { return outcome(c.planningCatalog()); }, "GET", "/planning", {}, {}},
        {"portfolio.activity", [](C c) { return outcome(c.portfolioActivity(50, 0)); }, "GET", "/portfolio/activity",
         {{"limit", "50"}, {"offset", "0"}}, {}},
        {"portfolio.overview", [](C c) { return outcome(c.portfolioOverview()); }, "GET", "/portfolio/overview", {}, {}},
        {"portfolio.state", [](C c) { return outcome(c.portfolioState()); }, "GET", "/portfolio/state", {}, {}},
        {"profile.get", [](C c) { return outcome(c.profile()); }, "GET", "/profile", {}, {}},
        {"providers.capability", [](C c) { return outcome(c.providerCapability(true)); }, "GET", "/providers/capability",
         {{"force", "1"}}, {}},
        {"research.calibration", [](C c) { return outcome(c.researchCalibration()); }, "GET", "/research/calibration", {}, {}},
        {"research.checklist", [](C c) { return outcome(c.researchChecklist("INFY")); }, "GET", "/research/checklist",
         {{"subject", "INFY"}}, {}},
        {"research.inputs", [](C c) { return outcome(c.researchInputs(QString(), QStringLiteral("pending"))); }, "GET",
         "/research/inputs", {{"status", "pending"}}, {}},
        {"research.state", [](C c) { return outcome(c.researchState(QString())); }, "GET", "/research/state",
         {{"subject", ""}}, {}},
        {"research.valuation", [](C c) { return outcome(c.researchValuation("INFY")); }, "GET", "/research/valuation",
         {{"subject", "INFY"}}, {}},
        {"state.get", [](C c) { return outcome(c.state()); }, "GET", "/state", {}, {}},
        {"chat.send", [chat](C c) { return outcome(c.sendChat(chat)); }, "POST", "/chat", {},
         QJsonObject{{"message", "How is INFY doing?"}, {"session_id", "default"}}},
        {"fundamentals.statements", [statements](C c) { return outcome(c.ingestStatements(statements)); }, "POST",
         "/fundamentals/statements", {}, encoded(statements)},
        {"gateway.reload", [](C c) { return outcome(c.reloadGateway()); }, "POST", "/gateway/reload", {}, QJsonObject{}},
        {"ipo.discover", [](C c) { return outcome(c.discoverIPO("acme")); }, "POST", "/ipo/discover", {},
         QJsonObject{{"query", "acme"}}},
        {"ipo.open", [candidate](C c) { return outcome(c.openIPO("acme", candidate)); }, "POST", "/ipo/open", {},
         QJsonObject{{"query", "acme"}, {"candidate", encoded(candidate)}}},
        {"ipo.refresh", [](C c) { return outcome(c.refreshIPO("ipo-9")); }, "POST", "/ipo/refresh", {},
         QJsonObject{{"offering_id", "ipo-9"}}},
        {"ipo.restart", [](C c) { return outcome(c.restartIPO("ipo-9")); }, "POST", "/ipo/restart", {},
         QJsonObject{{"offering_id", "ipo-9"}}},
        {"llm.codexLogin", [](C c) { return outcome(c.startCodexLogin()); }, "POST", "/llm/codex/login", {}, QJsonObject{}},
        {"news.feedSet", [](C c) { return outcome(c.setNewsFeed("https://example.in/rss", false)); }, "POST",
         "/news/feed", {}, QJsonObject{{"url", "https://example.in/rss"}, {"enabled", false}}},
        {"news.gather", [gather](C c) { return outcome(c.gatherNews(gather)); }, "POST", "/news/gather", {},
         encoded(gather)},
        {"planning.compute", [](C c) { return outcome(c.computePlanning(R"({"op":"position_size","capital":100000})")); },
         "POST", "/planning", {}, QJsonObject{{"op", "position_size"}, {"capital", 100000}}},
        {"portfolio.credentials",
         [](C c) { return outcome(c.pushCredentials({}, true, QStringLiteral("portfolio"), {})); }, "POST",
         "/portfolio/credentials", {},
         QJsonObject{{"credentials", QJsonObject{}}, {"replace", true}, {"scope", "portfolio"}, {"remove", QJsonArray{}}}},
        {"portfolio.syncCsv", [](C c) { return outcome(c.importCSV("symbol,exchange,qty,avg_cost,currency\n", "mine")); },
         "POST", "/portfolio/sync", {},
         QJsonObject{{"csv", "symbol,exchange,qty,avg_cost,currency\n"}, {"label", "mine"}}},
        {"portfolio.syncActivity", [](C c) { return outcome(c.syncActivity("kite")); }, "POST",
         "/portfolio/sync_activity", {}, QJsonObject{{"venue", "kite"}}},
        {"portfolio.syncBroker", [](C c) { return outcome(c.syncBroker("kite")); }, "POST", "/portfolio/sync_broker", {},
         QJsonObject{{"venue", "kite"}}},
        {"research.advance", [](C c) { return outcome(c.advanceResearch("INFY", 7)); }, "POST", "/research/advance", {},
         QJsonObject{{"subject", "INFY"}, {"dossier_id", 7}}},
        {"research.audit", [](C c) { return outcome(c.auditResearch("INFY", false)); }, "POST", "/research/audit", {},
         QJsonObject{{"subject", "INFY"}, {"force", false}}},
        {"research.briefSet", [brief](C c) { return outcome(c.setBrief("INFY", brief, false)); }, "POST",
         "/research/brief", {},
         QJsonObject{{"subject", "INFY"},
                     {"brief", QJsonObject{{"research_question", ""}, {"edge_sentence", "Margins widen."},
                                           {"falsifiers", QJsonArray{"Margins fall"}}}},
                     {"override_brief", false}}},
        {"research.briefSuggest", [](C c) { return outcome(c.suggestFalsifiers("INFY")); }, "POST",
         "/research/brief/suggest", {}, QJsonObject{{"subject", "INFY"}}},
        {"research.inputSubmit", [input](C c) { return outcome(c.submitResearchInput(input)); }, "POST",
         "/research/input", {}, encoded(input)},
        {"research.macroSheet", [macro](C c) { return outcome(c.submitMacroSheet(macro)); }, "POST", "/research/macro",
         {}, encoded(macro)},
        {"research.open", [](C c) { return outcome(c.openResearch("INFY", "NSE")); }, "POST", "/research/open", {},
         QJsonObject{{"subject", "INFY"}, {"exchange", "NSE"}}},
        {"research.redoStage", [](C c) { return outcome(c.redoStage("INFY", "moat")); }, "POST", "/research/redo_stage",
         {}, QJsonObject{{"subject", "INFY"}, {"stage", "moat"}}},
        {"research.report", [](C c) { return outcome(c.researchReport("INFY", false)); }, "POST", "/research/report", {},
         QJsonObject{{"subject", "INFY"}, {"deliver", false}}},
        {"research.restart", [](C c) { return outcome(c.restartResearch("INFY")); }, "POST", "/research/restart", {},
         QJsonObject{{"subject", "INFY"}}},
        {"runtime.config",
         [](C c) {
             // A scope with its values goes in, and the body lists it under "set" as an object
             // with "scope" and "values". The second argument is empty and must add no key to the
             // body.
             return outcome(c.updateRuntimeConfig({{QStringLiteral("llm"), {{QStringLiteral("LLM_MODEL"), QStringLiteral("m")}}}},
                                                  {}));
         },
         "POST", "/runtime/config", {},
         QJsonObject{{"set", QJsonArray{QJsonObject{{"scope", "llm"}, {"values", QJsonObject{{"LLM_MODEL", "m"}}}}}}}},
        {"shutdown.request", [](C c) { return outcome(c.requestShutdown(4)); }, "POST", "/shutdown", {}, QJsonObject{}},
        {"voice.abort", [](C c) { return outcome(c.abortVoiceTurn("vs-1", "t-1")); }, "POST", "/voice/abort", {},
         QJsonObject{{"session_id", "vs-1"}, {"turn_id", "t-1"}}},
        {"voice.actionReceipt", [receipt](C c) { return outcome(c.sendActionReceipt("vs-1", receipt)); }, "POST",
         "/voice/action-receipt", {}, QJsonObject{{"session_id", "vs-1"}, {"receipt", encoded(receipt)}}},
        {"voice.sessionCreate", [](C c) { return outcome(c.createVoiceSession()); }, "POST", "/voice/session", {},
         QJsonObject{}},
        {"voice.sessionEnd", [](C c) { return outcome(c.endVoiceSession("vs-1")); }, "POST", "/voice/session/end", {},
         QJsonObject{{"session_id", "vs-1"}}},
        {"voice.turn", [turn](C c) { return outcome(c.voiceTurn(turn)); }, "POST", "/voice/turn", {}, encoded(turn)},
        {"profile.save", [profile](C c) { return outcome(c.saveProfile(profile)); }, "PUT", "/profile", {},
         encoded(profile)},
        {"chat.historyClear", [](C c) { return outcome(c.clearChatHistory()); }, "DELETE", "/chat/history", {}, {}},
        {"profile.delete", [](C c) { return outcome(c.deleteProfile()); }, "DELETE", "/profile", {}, {}},
    };
}

} // namespace

// Adds nothing to LiveCoreTest, which supplies `core()` and `client()`; it only gives the test a
// suite name of its own.
class EndpointCatalogue : public LiveCoreTest
{};

// Runs each row against the live fake core and checks two things: that the reply decoded, through
// the string the call returns, and that the one request the core logged has the expected method,
// path, query and body.
TEST_F(EndpointCatalogue, EveryIssuedOperationSendsWhatTheApiDefines)
{
    // The shutdown row stops the core, so it runs last.
    auto table = rows();
    // The predicate holds for the 55 other rows, so they move to the front in table order and the
    // shutdown row is left at the end. A plain partition could shuffle them.
    std::stable_partition(table.begin(), table.end(), [](const EndpointRow &r) { return QLatin1StringView(r.name) != "shutdown.request"_L1; });
    // health.get, flags.set, fundamentals.gather, research.tripwireCheck and voice.context are never issued.
    EXPECT_EQ(table.size(), 56u);
    for (const EndpointRow &row : table) {
        SCOPED_TRACE(row.name);
        // The log keeps growing from row to row, so only its growth during this call is looked at.
        const qsizetype before = core().requests().size();
        // An EXPECT, so that the request is still examined when the reply was refused or didn't
        // decode.
        EXPECT_EQ(row.call(client()), QString());
        const auto log = core().requests();
        // Exactly one new entry. With none, `last()` would show an earlier row's request or find
        // an empty list; with two, the call sent more than it should. The assertion ends the whole
        // test, not just this row.
        ASSERT_EQ(log.size(), before + 1);
        const QJsonObject sent = log.last();
        EXPECT_EQ(sent.value("method").toString(), QString::fromLatin1(row.method));
        EXPECT_EQ(sent.value("path").toString(), QString::fromLatin1(row.path));
        // Compared without regard to the order of the parameters, since both sides are JSON
        // objects.
        EXPECT_EQ(sent.value("query").toObject(), row.query);
        // This must hold for every row, reads as well as writes.
        EXPECT_TRUE(sent.value("authorized").toBool());
        // A row with a body compares it as parsed JSON and prints the raw text if it differs. A
        // row without one looks at the raw text, which must be empty.
        if (row.body)
            EXPECT_EQ(bodyOf(sent), *row.body) << sent.value("body").toString().toStdString();
        else
            EXPECT_EQ(sent.value("body").toString(), QString());
    }
}

// Needs no running core, hence a plain TEST: it goes through the operation values and looks for
// the reply file of each.
TEST(FakeCoreFixtures, EveryOperationHasACannedReply)
{
    QSet<QString> names;
    // Counts from 0 to profileDelete, so it relies on the values being consecutive and on
    // profileDelete being the last. An operation placed after it would have to take its place
    // here.
    for (int i = 0; i <= ControlOperation::profileDelete; ++i)
        names.insert(QString(ControlOperation(static_cast<ControlOperation::Value>(i)).name()));
    // The set drops duplicates, so 61 names from the values 0 to 60 also means that no two
    // operations share a file.
    ASSERT_EQ(names.size(), 61);
    for (const QString &name : names) {
        // The file is found by the operation's name, for example chat.send.json, so renaming an
        // operation means renaming its file as well.
        QFile file(quorvanta::test::fixturesDir() + QStringLiteral("/wire/") + name + QStringLiteral(".json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    }
    // The operations nobody issues answer with a plain acknowledgement.
    for (const char *name : {"health.get", "flags.set", "fundamentals.gather", "research.tripwireCheck", "voice.context"}) {
        // These five are the ones the catalogue above leaves out, 56 rows and 5 names making up
        // the 61. As no row there calls them, their replies are decoded here.
        QFile file(quorvanta::test::fixturesDir() + QStringLiteral("/wire/") + QString::fromLatin1(name) + QStringLiteral(".json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(BridgeClient::decode<Resp>(file.readAll())) << name;
    }
}
