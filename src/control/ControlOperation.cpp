/*
 * Maps each control operation to its dotted name, HTTP method, path, timeout, allowed query keys
 * and flags, and converts methods to and from their wire text. The enum value of an operation
 * doubles as its index into one static table, so the enum in the header and the rows here must
 * stay in the same order. The accessors go through a single lookup that checks this match in debug
 * builds. The table is built on first use and not changed afterwards, so the references handed out
 * stay good until the program's statics are destroyed.
 */
#include "control/ControlOperation.h"

#include <QHash>

#include <array>

namespace quorvanta {

namespace {

using namespace Qt::StringLiterals;

// One table entry. It repeats its own enum value so that a lookup can tell whether the row sits at
// the index it belongs to.
struct Row
{
    ControlOperation::Value op;
    QLatin1StringView name;
    // Filled by position: method, path, seconds, query keys, then the two flags. To set only
    // isHostOnly, a row must spell out false for accepts400Body first, as runtime.config does.
    ControlOperation::Spec spec;
};

// Short spellings for the rows below. Inside ControlMethod's own members the class's enumerators
// of the same names are found first, so these play no part there.
constexpr auto GET = ControlMethod::GET;
constexpr auto POST = ControlMethod::POST;
constexpr auto PUT = ControlMethod::PUT;
constexpr auto DELETE = ControlMethod::DELETE;

// Builds the query key list of a row. It neither sorts nor removes duplicates, so the alphabetical
// order promised in the header depends on how the row is written.
QStringList keys(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out.append(QString::fromLatin1(n));
    return out;
}

// In case order: GET, then POST, PUT, DELETE, and by path within a method.
const std::array<Row, 61> &table()
{
    using O = ControlOperation;
    // A local static is initialised once even if two threads arrive together, and it can hold
    // QStringList, which a constexpr table could not. The row count has to be exactly 61: an extra
    // row overflows the array, and a missing one would need a default ControlMethod, which does
    // not exist, so either fails to compile. A new operation therefore needs its enum value, its
    // row at the same position and a larger count here and in the return type.
    static const std::array<Row, 61> rows{{
        {O::chatHistory, "chat.history"_L1, {GET, "/chat/history"_L1, 12, keys({"limit"})}},
        {O::gatewayState, "gateway.state"_L1, {GET, "/gateway/state"_L1, 12, {}}},
        {O::healthGet, "health.get"_L1, {GET, "/health"_L1, 12, {}}},
        {O::ipoCurrent, "ipo.current"_L1, {GET, "/ipo/current"_L1, 25, {}}},
        {O::ipoList, "ipo.list"_L1, {GET, "/ipo/list"_L1, 12, {}}},
        {O::ipoState, "ipo.state"_L1, {GET, "/ipo/state"_L1, 12, keys({"offering_id"})}},
        {O::marketChart, "market.chart"_L1,
         {GET, "/market/chart"_L1, 12, keys({"benchmark", "currency", "exchange", "range", "symbol", "venue"})}},
        {O::marketLevels, "market.levels"_L1,
         {GET, "/market/levels"_L1, 12, keys({"currency", "exchange", "recent_days", "symbol", "venue"})}},
        {O::marketSearch, "market.search"_L1, {GET, "/market/search"_L1, 8, keys({"limit", "q"})}},
        {O::newsState, "news.state"_L1, {GET, "/news/state"_L1, 12, {}}},
        {O::planningCatalog, "planning.catalog"_L1, {GET, "/planning"_L1, 12, {}}},
        {O::portfolioActivity, "portfolio.activity"_L1, {GET, "/portfolio/activity"_L1, 12, keys({"limit", "offset"})}},
        {O::portfolioOverview, "portfolio.overview"_L1, {GET, "/portfolio/overview"_L1, 30, {}}},
        {O::portfolioState, "portfolio.state"_L1, {GET, "/portfolio/state"_L1, 12, {}}},
        {O::profileGet, "profile.get"_L1, {GET, "/profile"_L1, 12, {}}},
        {O::providersCapability, "providers.capability"_L1, {GET, "/providers/capability"_L1, 30, keys({"force"})}},
        {O::researchCalibration, "research.calibration"_L1,
         {GET, "/research/calibration"_L1, 12, keys({"min_sample"})}},
        {O::researchChecklist, "research.checklist"_L1, {GET, "/research/checklist"_L1, 12, keys({"subject"})}},
        {O::researchInputs, "research.inputs"_L1, {GET, "/research/inputs"_L1, 12, keys({"status", "subject"})}},
        {O::researchState, "research.state"_L1, {GET, "/research/state"_L1, 12, keys({"subject"})}},
        {O::researchValuation, "research.valuation"_L1, {GET, "/research/valuation"_L1, 12, keys({"subject"})}},
        {O::stateGet, "state.get"_L1, {GET, "/state"_L1, 12, {}}},
        {O::chatSend, "chat.send"_L1, {POST, "/chat"_L1, 1560, keys({"stream"})}},
        {O::flagsSet, "flags.set"_L1, {POST, "/flags"_L1, 12, {}}},
        {O::fundamentalsGather, "fundamentals.gather"_L1, {POST, "/fundamentals/gather"_L1, 90, {}}},
        {O::fundamentalsStatements, "fundamentals.statements"_L1,
         {POST, "/fundamentals/statements"_L1, 30, {}, true}},
        {O::gatewayReload, "gateway.reload"_L1, {POST, "/gateway/reload"_L1, 12, {}}},
        {O::ipoDiscover, "ipo.discover"_L1, {POST, "/ipo/discover"_L1, 45, {}}},
        {O::ipoOpen, "ipo.open"_L1, {POST, "/ipo/open"_L1, 45, {}}},
        {O::ipoRefresh, "ipo.refresh"_L1, {POST, "/ipo/refresh"_L1, 90, {}}},
        {O::ipoRestart, "ipo.restart"_L1, {POST, "/ipo/restart"_L1, 12, {}}},
        {O::llmCodexLogin, "llm.codexLogin"_L1, {POST, "/llm/codex/login"_L1, 12, {}}},
        {O::newsFeedSet, "news.feedSet"_L1, {POST, "/news/feed"_L1, 12, {}}},
        {O::newsGather, "news.gather"_L1, {POST, "/news/gather"_L1, 12, {}}},
        {O::planningCompute, "planning.compute"_L1, {POST, "/planning"_L1, 12, {}, true}},
        {O::portfolioCredentials, "portfolio.credentials"_L1, {POST, "/portfolio/credentials"_L1, 12, {}}},
        {O::portfolioSyncCsv, "portfolio.syncCsv"_L1, {POST, "/portfolio/sync"_L1, 12, {}}},
        {O::portfolioSyncActivity, "portfolio.syncActivity"_L1, {POST, "/portfolio/sync_activity"_L1, 12, {}}},
        {O::portfolioSyncBroker, "portfolio.syncBroker"_L1, {POST, "/portfolio/sync_broker"_L1, 12, {}}},
        {O::researchAdvance, "research.advance"_L1, {POST, "/research/advance"_L1, 1560, {}}},
        {O::researchAudit, "research.audit"_L1, {POST, "/research/audit"_L1, 1560, {}}},
        {O::researchBriefSet, "research.briefSet"_L1, {POST, "/research/brief"_L1, 12, {}}},
        {O::researchBriefSuggest, "research.briefSuggest"_L1, {POST, "/research/brief/suggest"_L1, 30, {}}},
        {O::researchInputSubmit, "research.inputSubmit"_L1, {POST, "/research/input"_L1, 12, {}, true}},
        {O::researchMacroSheet, "research.macroSheet"_L1, {POST, "/research/macro"_L1, 12, {}, true}},
        {O::researchOpen, "research.open"_L1, {POST, "/research/open"_L1, 12, {}}},
        {O::researchRedoStage, "research.redoStage"_L1, {POST, "/research/redo_stage"_L1, 12, {}}},
        {O::researchReport, "research.report"_L1, {POST, "/research/report"_L1, 60, {}}},
        {O::researchRestart, "research.restart"_L1, {POST, "/research/restart"_L1, 12, {}}},
        {O::researchTripwireCheck, "research.tripwireCheck"_L1, {POST, "/research/tripwire_check"_L1, 60, {}}},
        {O::runtimeConfig, "runtime.config"_L1, {POST, "/runtime/config"_L1, 12, {}, false, true}},
        {O::shutdownRequest, "shutdown.request"_L1, {POST, "/shutdown"_L1, 12, {}, false, true}},
        {O::voiceAbort, "voice.abort"_L1, {POST, "/voice/abort"_L1, 12, {}}},
        {O::voiceActionReceipt, "voice.actionReceipt"_L1, {POST, "/voice/action-receipt"_L1, 12, {}}},
        {O::voiceContext, "voice.context"_L1, {POST, "/voice/context"_L1, 12, {}}},
        {O::voiceSessionCreate, "voice.sessionCreate"_L1, {POST, "/voice/session"_L1, 12, {}}},
        {O::voiceSessionEnd, "voice.sessionEnd"_L1, {POST, "/voice/session/end"_L1, 12, {}}},
        {O::voiceTurn, "voice.turn"_L1, {POST, "/voice/turn"_L1, 30, {}}},
        {O::profileSave, "profile.save"_L1, {PUT, "/profile"_L1, 12, {}}},
        {O::chatHistoryClear, "chat.historyClear"_L1, {DELETE, "/chat/history"_L1, 12, {}}},
        {O::profileDelete, "profile.delete"_L1, {DELETE, "/profile"_L1, 12, {}}},
    }};
    return rows;
}

// Finds a row by plain indexing, without a search: chatHistory is 0 and gives the first row,
// chatSend is 22 and gives the first POST row, right after the 22 GET rows.
const Row &row(ControlOperation::Value op)
{
    // Indexing a std::array this way is not required to check bounds, so an enum value added
    // without a row would read past the end.
    const Row &r = table()[static_cast<size_t>(op)];
    // Swapped rows still compile. This stops a debug build at the first lookup of either one; with
    // asserts compiled out, the operation would quietly take the other's path and timeout.
    Q_ASSERT(r.op == op);
    return r;
}

} // namespace

// The view points at a string literal, so callers may keep it without copying.
QLatin1StringView ControlMethod::text() const
{
    switch (m_value) {
    case GET:
        return "GET"_L1;
    case POST:
        return "POST"_L1;
    case PUT:
        return "PUT"_L1;
    case DELETE:
        return "DELETE"_L1;
    }
    // Reached only by a value outside the enum, since the switch returns for all four methods.
    return "GET"_L1;
}

// Compares against text() for each method, so parsing and writing cannot drift apart. A new method
// must be added to this list as well as to the switch; "get" and "HEAD" both give nullopt.
std::optional<ControlMethod> ControlMethod::fromText(QStringView text)
{
    for (Value v : {GET, POST, PUT, DELETE}) {
        if (text == ControlMethod(v).text())
            return ControlMethod(v);
    }
    return std::nullopt;
}

// Equal methods have equal text and so equal hashes for the same seed, which is what QHash needs
// alongside operator==.
size_t qHash(ControlMethod method, size_t seed)
{
    return qHash(method.text(), seed);
}

// Returns a reference into the static table, not a copy, so it outlives the ControlOperation it
// was asked of.
const ControlOperation::Spec &ControlOperation::spec() const
{
    return row(m_value).spec;
}

QLatin1StringView ControlOperation::name() const
{
    return row(m_value).name;
}

// Chooses between the two connection pools. ControlSession asks this both for the main thread's
// count of the call and for the network thread's pool, so the answer must depend on the operation
// alone.
bool ControlOperation::isLong() const
{
    // The limit is exclusive: research.report at 60 seconds stays on the ordinary pool, while
    // ipo.refresh at 90 goes to the long one. The three operations named first have 1560 seconds
    // and would pass the limit anyway; naming them keeps them long even if their timeouts are
    // lowered. Raising any other row above 60 moves that operation to the long pool too.
    return m_value == chatSend || m_value == researchAdvance || m_value == researchAudit || spec().timeout > 60;
}

} // namespace quorvanta
