/*
 * Turns each typed call of the application into one operation of the core. Reads put their
 * arguments in a query map and go through call(); writes copy theirs into a small body struct, or
 * pass the caller's own object, and go through post() or postAccepting400(). The request is built
 * and the body encoded before the method returns, and the coroutine behind it is static and takes
 * that request by value. So the returned task refers neither to this client nor to the arguments.
 * A request that cannot be built comes back as the task's error, like a failed transfer.
 */
#include "control/BridgeClient.h"

// One method per operation the application issues: its query, its body and its reply type.

namespace quorvanta {

namespace {

using O = ControlOperation;

// Measures the key up to its terminating zero, so it takes only zero-terminated Latin-1 text. The
// view does not own the characters; the string literals passed here live as long as the program.
QLatin1StringView k(const char *key)
{
    return QLatin1StringView(key);
}

// Query values are strings, so integers are written here in plain decimal without regard to
// locale: 1500 gives "1500", never "1,500", and a negative value keeps its minus sign.
QString number(qint64 value)
{
    return QString::number(value);
}

// The small bodies that belong to one method each.
struct SubjectBody
{
    // Two operations share this body, suggestFalsifiers() and restartResearch(); a key added here
    // would reach both.
    QString subject;
    void toJson(JsonObjectWriter &w) const { w.put(k("subject"), subject); }
};

// Writes no keys. It is for operations that take no arguments but still go through post(), which
// needs a body to encode.
struct EmptyBody
{
    void toJson(JsonObjectWriter &) const {}
};

struct VenueBody
{
    QString venue;
    void toJson(JsonObjectWriter &w) const { w.put(k("venue"), venue); }
};

struct QueryBody
{
    QString query;
    void toJson(JsonObjectWriter &w) const { w.put(k("query"), query); }
};

struct OpenIPOBody
{
    QString query;
    std::optional<IPOCandidate> candidate;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("query"), query);
        // An absent candidate leaves the key out altogether, so the core sees a missing member and
        // not a null or an empty object.
        if (candidate)
            w.put(k("candidate"), *candidate);
    }
};

struct OfferingBody
{
    QString offeringId;
    void toJson(JsonObjectWriter &w) const { w.put(k("offering_id"), offeringId); }
};

// Both members are strings and the struct is filled by position, so reordering them would still
// compile but send each value under the other's key. The same holds for OpenResearchBody and
// CsvBody.
struct RedoStageBody
{
    QString subject;
    QString stage;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("subject"), subject);
        w.put(k("stage"), stage);
    }
};

struct OpenResearchBody
{
    QString subject;
    QString exchange;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("subject"), subject);
        w.put(k("exchange"), exchange);
    }
};

struct ReportBody
{
    QString subject;
    bool deliver = false;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("subject"), subject);
        w.put(k("deliver"), deliver);
    }
};

struct AuditBody
{
    QString subject;
    bool force = false;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("subject"), subject);
        w.put(k("force"), force);
    }
};

struct AdvanceBody
{
    QString subject;
    std::optional<qint64> dossierId;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("subject"), subject);
        // The optional is handed over untested, unlike the candidate in OpenIPOBody, so the
        // writer's put() decides how an absent id appears in the body.
        w.put(k("dossier_id"), dossierId);
    }
};

struct BriefBody
{
    QString subject;
    BridgeClient::Brief brief;
    bool overrideBrief = false;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("subject"), subject);
        // The brief becomes a nested object under its own key, with its members written by
        // Brief::toJson. The override flag stays outside it, beside the subject.
        w.put(k("brief"), brief);
        w.put(k("override_brief"), overrideBrief);
    }
};

struct CsvBody
{
    QString csv;
    QString label;
    void toJson(JsonObjectWriter &w) const
    {
        w.put(k("csv"), csv);
        w.put(k("label"), label);
    }
};

// Filled by position from pushCredentials(), so the member order here must match the order of the
// initialiser there.
struct CredentialsBody
{
    QMap<QString, QString> credentials;
    bool replace = false;
    QString scope;
    QStringList remove;
    void toJson(JsonObjectWriter &w) const
    {
        // The map is copied into a JSON object by hand, one string member per entry. An empty map
        // still gives "credentials": {}, so a call that only removes names sends the same four
        // keys as any other.
        QJsonObject values;
        for (auto it = credentials.constBegin(); it != credentials.constEnd(); ++it)
            values.insert(it.key(), it.value());
        w.put(k("credentials"), values);
        w.put(k("replace"), replace);
        w.put(k("scope"), scope);
        w.put(k("remove"), remove);
    }
};

} // namespace

// Defined outside the unnamed namespace because Brief is part of the public class: callers fill it
// in, and BriefBody nests it. Empty strings and an empty list are written as they are.
void BridgeClient::Brief::toJson(JsonObjectWriter &w) const
{
    w.put(k("research_question"), researchQuestion);
    w.put(k("edge_sentence"), edgeSentence);
    w.put(k("falsifiers"), falsifiers);
}

// Reads.

BridgeClient::Result<StatePayload> BridgeClient::state() const
{
    return call<StatePayload>(O::stateGet);
}

BridgeClient::Result<ChatHistoryResponse> BridgeClient::chatHistory(qint64 limit) const
{
    // The braces build a temporary map of one pair. It need only last for this statement, because
    // the request is complete before call() returns.
    return call<ChatHistoryResponse>(O::chatHistory, {{QStringLiteral("limit"), number(limit)}});
}

BridgeClient::Result<GatewayStatePayload> BridgeClient::gatewayState() const
{
    return call<GatewayStatePayload>(O::gatewayState);
}

BridgeClient::Result<IPODiscoveryResponse> BridgeClient::currentIPOs() const
{
    return call<IPODiscoveryResponse>(O::ipoCurrent);
}

BridgeClient::Result<IPOListResponse> BridgeClient::ipoList() const
{
    return call<IPOListResponse>(O::ipoList);
}

BridgeClient::Result<IPOStateResponse> BridgeClient::ipoState(const QString &offeringId) const
{
    return call<IPOStateResponse>(O::ipoState, {{QStringLiteral("offering_id"), offeringId}});
}

BridgeClient::Result<ChartPayload> BridgeClient::marketChart(const ChartSubject &subject, qint64 rangeDays) const
{
    // The order of the pairs does not matter, since the map sorts by key: "benchmark" comes first
    // and "venue" last. The benchmark is requested with every chart; callers have no switch for
    // it. A range of 30 days is sent as "30", with no unit.
    return call<ChartPayload>(O::marketChart, {{QStringLiteral("symbol"), subject.symbol},
                                               {QStringLiteral("exchange"), subject.exchange},
                                               {QStringLiteral("venue"), subject.venue},
                                               {QStringLiteral("currency"), subject.currency},
                                               {QStringLiteral("range"), number(rangeDays)},
                                               {QStringLiteral("benchmark"), QStringLiteral("1")}});
}

BridgeClient::Result<PriceLevels> BridgeClient::priceLevels(const QString &symbol, const QString &exchange,
                                                            const QString &venue, const QString &currency,
                                                            qint64 recentDays) const
{
    // Names the instrument with the same four keys as marketChart(), but takes them as separate
    // strings. Four neighbouring parameters share one type, so a caller that swaps two gets no
    // compiler error.
    return call<PriceLevels>(O::marketLevels, {{QStringLiteral("symbol"), symbol},
                                               {QStringLiteral("exchange"), exchange},
                                               {QStringLiteral("venue"), venue},
                                               {QStringLiteral("currency"), currency},
                                               {QStringLiteral("recent_days"), number(recentDays)}});
}

BridgeClient::Result<SymbolSearchResponse> BridgeClient::searchSymbols(const QString &query) const
{
    // Pass the text as the user typed it. Encoding happens when the request is built, so "A&B"
    // stays one value, while text encoded beforehand would be encoded twice.
    return call<SymbolSearchResponse>(O::marketSearch, {{QStringLiteral("q"), query}});
}

BridgeClient::Result<NewsStatePayload> BridgeClient::newsState() const
{
    return call<NewsStatePayload>(O::newsState);
}

BridgeClient::Result<PlanningCatalog> BridgeClient::planningCatalog() const
{
    return call<PlanningCatalog>(O::planningCatalog);
}

BridgeClient::Result<ActivityResponse> BridgeClient::portfolioActivity(qint64 limit, qint64 offset) const
{
    // Paging is left to the caller: with a limit of 50, the third page is offset 100.
    return call<ActivityResponse>(O::portfolioActivity,
                                  {{QStringLiteral("limit"), number(limit)}, {QStringLiteral("offset"), number(offset)}});
}

BridgeClient::Result<PortfolioOverview> BridgeClient::portfolioOverview() const
{
    return call<PortfolioOverview>(O::portfolioOverview);
}

BridgeClient::Result<PortfolioSnapshot> BridgeClient::portfolioState() const
{
    return call<PortfolioSnapshot>(O::portfolioState);
}

BridgeClient::Result<ProfileResponse> BridgeClient::profile() const
{
    return call<ProfileResponse>(O::profileGet);
}

BridgeClient::Result<CapabilityResponse> BridgeClient::providerCapability(bool force) const
{
    // The flag is expressed by presence: true sends "force" as "1", false sends no key at all, not
    // "0". AuditBody differs, writing its flag as a JSON boolean both ways.
    Query query;
    if (force)
        query.insert(QStringLiteral("force"), QStringLiteral("1"));
    return call<CapabilityResponse>(O::providersCapability, query);
}

BridgeClient::Result<CalibrationResponse> BridgeClient::researchCalibration() const
{
    return call<CalibrationResponse>(O::researchCalibration);
}

BridgeClient::Result<ChecklistResponse> BridgeClient::researchChecklist(const QString &subject) const
{
    return call<ChecklistResponse>(O::researchChecklist, {{QStringLiteral("subject"), subject}});
}

BridgeClient::Result<ResearchInputsResponse> BridgeClient::researchInputs(const std::optional<QString> &subject,
                                                                         const std::optional<QString> &status) const
{
    // Each filter is added on its own, and an empty string counts as not given. A subject of ""
    // with a status of "x" sends the status alone; with neither, the query is empty.
    Query query;
    if (subject && !subject->isEmpty())
        query.insert(QStringLiteral("subject"), *subject);
    if (status && !status->isEmpty())
        query.insert(QStringLiteral("status"), *status);
    return call<ResearchInputsResponse>(O::researchInputs, query);
}

BridgeClient::Result<ResearchListResponse> BridgeClient::researchState(const std::optional<QString> &subject) const
{
    Query query;
    // Only the presence of a value is tested: no subject gives an empty query, while a subject of
    // "" gives one key with an empty value. Adding the isEmpty() test of researchInputs() would
    // merge these two cases.
    if (subject)
        query.insert(QStringLiteral("subject"), *subject);
    return call<ResearchListResponse>(O::researchState, query);
}

BridgeClient::Result<ValuationResponse> BridgeClient::researchValuation(const QString &subject) const
{
    return call<ValuationResponse>(O::researchValuation, {{QStringLiteral("subject"), subject}});
}

// Writes.

BridgeClient::Result<ChatResponse> BridgeClient::sendChat(const ChatRequest &request) const
{
    // The request object is its own body, so its toJson alone decides which keys are sent.
    // gatherNews() and saveProfile() work the same way.
    return post<ChatResponse>(O::chatSend, request);
}

BridgeClient::Result<StatementsIngestResult> BridgeClient::ingestStatements(const StatementsIngestRequest &request) const
{
    // A 400 reply is decoded as the same result type as a 200, so the caller must look inside the
    // result to learn the outcome. This needs accepts400Body in the operation's table entry;
    // without it a debug build asserts and a release build returns an error and sends nothing.
    return postAccepting400<StatementsIngestResult>(O::fundamentalsStatements, request);
}

BridgeClient::Result<GatewayReloadResponse> BridgeClient::reloadGateway() const
{
    return post<GatewayReloadResponse>(O::gatewayReload, EmptyBody{});
}

BridgeClient::Result<IPODiscoveryResponse> BridgeClient::discoverIPO(const QString &query) const
{
    return post<IPODiscoveryResponse>(O::ipoDiscover, QueryBody{query});
}

BridgeClient::Result<IPOStateResponse> BridgeClient::openIPO(const QString &query,
                                                            const std::optional<IPOCandidate> &candidate) const
{
    return post<IPOStateResponse>(O::ipoOpen, OpenIPOBody{query, candidate});
}

BridgeClient::Result<IPOStateResponse> BridgeClient::refreshIPO(const QString &offeringId) const
{
    // The id that ipoState() sends in the query travels in the body here, under the same key.
    // Opening, refreshing, restarting and reading an offering all decode to one reply type, so
    // callers can handle them alike.
    return post<IPOStateResponse>(O::ipoRefresh, OfferingBody{offeringId});
}

BridgeClient::Result<IPOStateResponse> BridgeClient::restartIPO(const QString &offeringId) const
{
    return post<IPOStateResponse>(O::ipoRestart, OfferingBody{offeringId});
}

BridgeClient::Result<CodexLoginResponse> BridgeClient::startCodexLogin() const
{
    return post<CodexLoginResponse>(O::llmCodexLogin, EmptyBody{});
}

BridgeClient::Result<NewsGatherResult> BridgeClient::gatherNews(const NewsGatherRequest &request) const
{
    return post<NewsGatherResult>(O::newsGather, request);
}

BridgeClient::Result<PortfolioSyncResult> BridgeClient::pushCredentials(const QMap<QString, QString> &credentials,
                                                                       bool replace, const QString &scope,
                                                                       const QStringList &remove) const
{
    return post<PortfolioSyncResult>(O::portfolioCredentials, CredentialsBody{credentials, replace, scope, remove});
}

BridgeClient::Result<PortfolioSyncResult> BridgeClient::importCSV(const QString &csv, const QString &label) const
{
    // The CSV text is not parsed here. It travels as one JSON string, in which line breaks and
    // quotes are escaped.
    return post<PortfolioSyncResult>(O::portfolioSyncCsv, CsvBody{csv, label});
}

BridgeClient::Result<PortfolioSyncResult> BridgeClient::syncActivity(const QString &venue) const
{
    // Same body and reply type as syncBroker(); only the operation tells the two apart.
    return post<PortfolioSyncResult>(O::portfolioSyncActivity, VenueBody{venue});
}

BridgeClient::Result<PortfolioSyncResult> BridgeClient::syncBroker(const QString &venue) const
{
    return post<PortfolioSyncResult>(O::portfolioSyncBroker, VenueBody{venue});
}

BridgeClient::Result<ResearchAdvanceResponse> BridgeClient::advanceResearch(const QString &subject,
                                                                           std::optional<qint64> dossierId) const
{
    return post<ResearchAdvanceResponse>(O::researchAdvance, AdvanceBody{subject, dossierId});
}

BridgeClient::Result<ResearchAuditResponse> BridgeClient::auditResearch(const QString &subject, bool force) const
{
    return post<ResearchAuditResponse>(O::researchAudit, AuditBody{subject, force});
}

BridgeClient::Result<BriefSetResponse> BridgeClient::setBrief(const QString &subject, const Brief &brief,
                                                             bool overrideBrief) const
{
    return post<BriefSetResponse>(O::researchBriefSet, BriefBody{subject, brief, overrideBrief});
}

BridgeClient::Result<FalsifierSuggestResponse> BridgeClient::suggestFalsifiers(const QString &subject) const
{
    return post<FalsifierSuggestResponse>(O::researchBriefSuggest, SubjectBody{subject});
}

BridgeClient::Result<ResearchInputResolution> BridgeClient::submitResearchInput(const ResearchInputSubmit &submission) const
{
    // As in ingestStatements(), a 400 arrives as a decoded value and not as an error. With plain
    // post() its body would be reduced to an error detail. submitMacroSheet() follows the same
    // rule.
    return postAccepting400<ResearchInputResolution>(O::researchInputSubmit, submission);
}

BridgeClient::Result<MacroSheetResult> BridgeClient::submitMacroSheet(const MacroSheetRequest &request) const
{
    return postAccepting400<MacroSheetResult>(O::researchMacroSheet, request);
}

BridgeClient::Result<ResearchOpenResponse> BridgeClient::openResearch(const QString &subject,
                                                                     const QString &exchange) const
{
    return post<ResearchOpenResponse>(O::researchOpen, OpenResearchBody{subject, exchange});
}

BridgeClient::Result<ResearchRedoStageResponse> BridgeClient::redoStage(const QString &subject,
                                                                       const QString &stage) const
{
    return post<ResearchRedoStageResponse>(O::researchRedoStage, RedoStageBody{subject, stage});
}

BridgeClient::Result<ResearchReportResponse> BridgeClient::researchReport(const QString &subject, bool deliver) const
{
    // Like the other writes here, this passes no timeout, so the operation's table entry sets how
    // long the call may take.
    return post<ResearchReportResponse>(O::researchReport, ReportBody{subject, deliver});
}

BridgeClient::Result<ResearchRestartResponse> BridgeClient::restartResearch(const QString &subject) const
{
    return post<ResearchRestartResponse>(O::researchRestart, SubjectBody{subject});
}

BridgeClient::Result<ProfileSaveResponse> BridgeClient::saveProfile(const FinancialProfile &profile) const
{
    return post<ProfileSaveResponse>(O::profileSave, profile);
}

} // namespace quorvanta
