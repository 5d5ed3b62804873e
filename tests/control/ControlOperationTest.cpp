/*
 * Checks the table of control operations by comparing a hand-written list of rows, field by field,
 * with the spec that ControlOperation gives for the same value. The position of a row in the list
 * must equal its enum value, so the list also fixes the order of the cases. The long-call test
 * walks the same list, and the last test covers turning a method into text and back. Adding,
 * removing or moving an operation therefore means changing the list here in the same place, along
 * with both counts of 61.
 */
#include <control/ControlOperation.h>

#include <gtest/gtest.h>

#include <set>

using namespace quorvanta;
using O = ControlOperation;
using M = ControlMethod;

namespace {

// Rows are filled by position and stop once the rest is default. A row that needs hostOnly must
// therefore write accepts400 too, as runtime.config does with `{}, false, true`.
struct Row
{
    O::Value op;
    const char *name;
    M::Value method;
    const char *path;
    // Compared with exact equality, which works for a double because the rows hold whole numbers.
    double timeout;
    // A QStringList compares in order, so the names must stand as the spec lists them; the rows
    // here have them in alphabetical order.
    QStringList query;
    bool accepts400 = false;
    bool hostOnly = false;
};

// The whole table as the control API defines it, in case order.
const std::vector<Row> &expectedTable()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid for both tests that walk it.
    static const std::vector<Row> rows{
        {O::chatHistory, "chat.history", M::GET, "/chat/history", 12, {"limit"}},
        {O::gatewayState, "gateway.state", M::GET, "/gateway/state", 12, {}},
        {O::healthGet, "health.get", M::GET, "/health", 12, {}},
        {O::ipoCurrent, "ipo.current", M::GET, "/ipo/current", 25, {}},
        {O::ipoList, "ipo.list", M::GET, "/ipo/list", 12, {}},
        {O::ipoState, "ipo.state", M::GET, "/ipo/state", 12, {"offering_id"}},
        {O::marketChart, "market.chart", M::GET, "/market/chart", 12,
         {"benchmark", "currency", "exchange", "range", "symbol", "venue"}},
        {O::marketLevels, "market.levels", M::GET, "/market/levels", 12,
         {"currency", "exchange", "recent_days", "symbol", "venue"}},
        {O::marketSearch, "market.search", M::GET, "/market/search", 8, {"limit", "q"}},
        {O::newsState, "news.state", M::GET, "/news/state", 12, {}},
        {O::planningCatalog, "planning.catalog", M::GET, "/planning", 12, {}},
        {O::portfolioActivity, "portfolio.activity", M::GET, "/portfolio/activity", 12, {"limit", "offset"}},
        {O::portfolioOverview, "portfolio.overview", M::GET, "/portfolio/overview", 30, {}},
        {O::portfolioState, "portfolio.state", M::GET, "/portfolio/state", 12, {}},
        {O::profileGet, "profile.get", M::GET, "/profile", 12, {}},
        {O::providersCapability, "providers.capability", M::GET, "/providers/capability", 30, {"force"}},
        {O::researchCalibration, "research.calibration", M::GET, "/research/calibration", 12, {"min_sample"}},
        {O::researchChecklist, "research.checklist", M::GET, "/research/checklist", 12, {"subject"}},
        {O::researchInputs, "research.inputs", M::GET, "/research/inputs", 12, {"status", "subject"}},
        {O::researchState, "research.state", M::GET, "/research/state", 12, {"subject"}},
        {O::researchValuation, "research.valuation", M::GET, "/research/valuation", 12, {"subject"}},
        {O::stateGet, "state.get", M::GET, "/state", 12, {}},
        {O::chatSend, "chat.send", M::POST, "/chat", 1560, {"stream"}},
        {O::flagsSet, "flags.set", M::POST, "/flags", 12, {}},
        {O::fundamentalsGather, "fundamentals.gather", M::POST, "/fundamentals/gather", 90, {}},
        {O::fundamentalsStatements, "fundamentals.statements", M::POST, "/fundamentals/statements", 30, {}, true},
        {O::gatewayReload, "gateway.reload", M::POST, "/gateway/reload", 12, {}},
        {O::ipoDiscover, "ipo.discover", M::POST, "/ipo/discover", 45, {}},
        {O::ipoOpen, "ipo.open", M::POST, "/ipo/open", 45, {}},
        {O::ipoRefresh, "ipo.refresh", M::POST, "/ipo/refresh", 90, {}},
        {O::ipoRestart, "ipo.restart", M::POST, "/ipo/restart", 12, {}},
        {O::llmCodexLogin, "llm.codexLogin", M::POST, "/llm/codex/login", 12, {}},
        {O::newsFeedSet, "news.feedSet", M::POST, "/news/feed", 12, {}},
        {O::newsGather, "news.gather", M::POST, "/news/gather", 12, {}},
        {O::planningCompute, "planning.compute", M::POST, "/planning", 12, {}, true},
        {O::portfolioCredentials, "portfolio.credentials", M::POST, "/portfolio/credentials", 12, {}},
        {O::portfolioSyncCsv, "portfolio.syncCsv", M::POST, "/portfolio/sync", 12, {}},
        {O::portfolioSyncActivity, "portfolio.syncActivity", M::POST, "/portfolio/sync_activity", 12, {}},
        {O::portfolioSyncBroker, "portfolio.syncBroker", M::POST, "/portfolio/sync_broker", 12, {}},
        {O::researchAdvance, "research.advance", M::POST, "/research/advance", 1560, {}},
        {O::researchAudit, "research.audit", M::POST, "/research/audit", 1560, {}},
        {O::researchBriefSet, "research.briefSet", M::POST, "/research/brief", 12, {}},
        {O::researchBriefSuggest, "research.briefSuggest", M::POST, "/research/brief/suggest", 30, {}},
        {O::researchInputSubmit, "research.inputSubmit", M::POST, "/research/input", 12, {}, true},
        {O::researchMacroSheet, "research.macroSheet", M::POST, "/research/macro", 12, {}, true},
        {O::researchOpen, "research.open", M::POST, "/research/open", 12, {}},
        {O::researchRedoStage, "research.redoStage", M::POST, "/research/redo_stage", 12, {}},
        {O::researchReport, "research.report", M::POST, "/research/report", 60, {}},
        {O::researchRestart, "research.restart", M::POST, "/research/restart", 12, {}},
        {O::researchTripwireCheck, "research.tripwireCheck", M::POST, "/research/tripwire_check", 60, {}},
        {O::runtimeConfig, "runtime.config", M::POST, "/runtime/config", 12, {}, false, true},
        {O::shutdownRequest, "shutdown.request", M::POST, "/shutdown", 12, {}, false, true},
        {O::voiceAbort, "voice.abort", M::POST, "/voice/abort", 12, {}},
        {O::voiceActionReceipt, "voice.actionReceipt", M::POST, "/voice/action-receipt", 12, {}},
        {O::voiceContext, "voice.context", M::POST, "/voice/context", 12, {}},
        {O::voiceSessionCreate, "voice.sessionCreate", M::POST, "/voice/session", 12, {}},
        {O::voiceSessionEnd, "voice.sessionEnd", M::POST, "/voice/session/end", 12, {}},
        {O::voiceTurn, "voice.turn", M::POST, "/voice/turn", 30, {}},
        {O::profileSave, "profile.save", M::PUT, "/profile", 12, {}},
        {O::chatHistoryClear, "chat.historyClear", M::DELETE, "/chat/history", 12, {}},
        {O::profileDelete, "profile.delete", M::DELETE, "/profile", 12, {}},
    };
    return rows;
}

} // namespace

TEST(ControlOperationTable, EveryRowMatchesTheApi)
{
    const auto &rows = expectedTable();
    // The index check in the loop can't notice a row dropped from the end: without profile.delete
    // the other 60 would still match their positions. The count catches that, and stops the test
    // before it compares a list of the wrong length.
    ASSERT_EQ(rows.size(), 61u);
    std::set<QString> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.name);
        // gatewayState is the second row, so its value must be 1. Together with the count this
        // means the rows cover the values 0 to 60, once each.
        EXPECT_EQ(static_cast<size_t>(row.op), i) << "case order";
        const ControlOperation op(row.op);
        const auto &spec = op.spec();
        EXPECT_EQ(op.name(), QLatin1StringView(row.name));
        EXPECT_EQ(spec.method, ControlMethod(row.method));
        EXPECT_EQ(spec.path, QLatin1StringView(row.path));
        EXPECT_EQ(spec.timeout, row.timeout);
        EXPECT_EQ(spec.query, row.query);
        EXPECT_EQ(spec.accepts400Body, row.accepts400);
        EXPECT_EQ(spec.isHostOnly, row.hostOnly);
        // The two flags exclude each other: a spec may set one or neither.
        EXPECT_FALSE(spec.accepts400Body && spec.isHostOnly);
        EXPECT_TRUE(spec.path.startsWith(QLatin1Char('/')));
        // Parameter names belong in the spec's query list, so the path must not carry a query part
        // of its own.
        EXPECT_FALSE(spec.path.contains(QLatin1Char('?')));
        names.insert(QString(op.name()));
    }
    // The set drops duplicates, so two operations sharing a name would leave 60 entries here.
    EXPECT_EQ(names.size(), 61u);
}

TEST(ControlOperationTable, LongCallsAreTheMinutesLongOnes)
{
    // The expected names are the rows with a timeout of 90 or more. The two rows at 60,
    // research.report and research.tripwireCheck, must not count as long, so the dividing line
    // lies between 60 and 90.
    std::set<QString> longOnes;
    for (const Row &row : expectedTable()) {
        if (ControlOperation(row.op).isLong())
            longOnes.insert(QString::fromLatin1(row.name));
    }
    EXPECT_EQ(longOnes, (std::set<QString>{"chat.send", "fundamentals.gather", "ipo.refresh", "research.advance",
                                           "research.audit"}));
}

TEST(ControlMethod, TextRoundTripsOnlyInCapitals)
{
    for (auto m : {M::GET, M::POST, M::PUT, M::DELETE}) {
        const ControlMethod method(m);
        EXPECT_EQ(ControlMethod::fromText(QString(method.text())), method);
        // A method must hash like its own text, with the default seed on both sides; hashing the
        // enum value instead would fail here.
        EXPECT_EQ(qHash(method), qHash(method.text()));
    }
    // Nothing is folded or trimmed: lower case, mixed case, an unknown method, empty text and a
    // leading space each yield no method.
    for (const char *bad : {"get", "Post", "PATCH", "", " GET"})
        EXPECT_FALSE(ControlMethod::fromText(QString::fromLatin1(bad))) << bad;
}
