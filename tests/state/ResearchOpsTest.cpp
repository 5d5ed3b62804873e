// The one-shot research operations against the fake core: listing search, open, decision brief, redo,
// restart, report and audit, with their refusals, failures and the core not yet ready.
#include "StateFixture.h"

#include <control/ControlSession.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Method and path together form the key. The same string picks the reply in script() and the
// requests in countOf() and requestsTo(), so the two cannot drift apart.
const QString kSearch = QStringLiteral("GET /market/search");
const QString kResearchOpen = QStringLiteral("POST /research/open");
const QString kBrief = QStringLiteral("POST /research/brief");
const QString kRedo = QStringLiteral("POST /research/redo_stage");
const QString kResearchRestart = QStringLiteral("POST /research/restart");
const QString kReport = QStringLiteral("POST /research/report");
const QString kAudit = QStringLiteral("POST /research/audit");
const QString kSuggest = QStringLiteral("POST /research/brief/suggest");
const QString kResearchState = QStringLiteral("GET /research/state");
const QString kResearchAdvance = QStringLiteral("POST /research/advance");

// A minimal reply for one dossier. It has no "stages" key, so a test that needs stages inserts
// them itself.
QJsonObject dossierState(const char *subject, qint64 id)
{
    return {{"ok", true}, {"subject", subject}, {"dossier", QJsonObject{{"id", id}, {"subject", subject}}}};
}

// The scale is a static setting of ControlSession and reaches beyond the test that sets it.
// Resetting it in the destructor also covers an ASSERT that leaves the scope early. It goes back
// to 1.0, not to the value before, so these scopes must not be nested.
struct TimerScale
{
    explicit TimerScale(double scale) { ControlSession::setTimerScale(scale); }
    ~TimerScale() { ControlSession::setTimerScale(1.0); }
};

} // namespace

class ResearchOps : public StateFixture
{};

TEST_F(ResearchOps, ListingSearch)
{
    // All steps share one state, so each also checks what the search before it left behind.
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));

    // Found: results and the trimmed query.
    ASSERT_TRUE(awaitTask(s.searchSymbols(QStringLiteral("  tata \n"))));
    ASSERT_EQ(countOf(kSearch), 1);
    EXPECT_EQ(queryOf(requestsTo(kSearch).last()), (QJsonObject{{"q", "tata"}})) << "no limit is sent";
    EXPECT_EQ(s.research().symbolResults.size(), 3);
    EXPECT_EQ(s.research().symbolSearchedQuery, "tata");
    EXPECT_FALSE(s.research().symbolSearchError.has_value());
    EXPECT_FALSE(s.research().symbolSearchBusy);

    // Too short: cleared, nothing sent.
    for (const char *query : {"a", "   ", " x\n"}) {
        ASSERT_TRUE(awaitTask(s.searchSymbols(QString::fromLatin1(query))));
        EXPECT_TRUE(s.research().symbolResults.isEmpty());
        EXPECT_EQ(s.research().symbolSearchedQuery, "");
    }
    EXPECT_EQ(countOf(kSearch), 1);

    // Refused: the reply's results are still stored.
    const QJsonObject one{{"symbol", "TCS"}, {"exchange", "NSE"}, {"name", "TCS"}, {"yahoo_symbol", "TCS.NS"}};
    // No "detail" in the reply, so the built-in text is shown; the next script has one, and it is
    // used instead.
    script({{kSearch, reply(QJsonObject{{"ok", false}, {"results", QJsonArray{one}}})}});
    ASSERT_TRUE(awaitTask(s.searchSymbols(QStringLiteral("tcs"))));
    EXPECT_EQ(s.research().symbolSearchError, "The listing search is unreachable.");
    EXPECT_EQ(s.research().symbolResults.size(), 1);
    script({{kSearch, reply(QJsonObject{{"ok", false}, {"detail", "Search provider down."}})}});
    ASSERT_TRUE(awaitTask(s.searchSymbols(QStringLiteral("tcs"))));
    EXPECT_EQ(s.research().symbolSearchError, "Search provider down.");
    // That reply carried no results, and the TCS row of the search before must not stay on show
    // beside its error.
    EXPECT_TRUE(s.research().symbolResults.isEmpty());

    // Failed: results emptied, the error's text shown.
    script({{kSearch, reply(QJsonObject{{"detail", "boom"}}, 500)}});
    ASSERT_TRUE(awaitTask(s.searchSymbols(QStringLiteral("infy"))));
    EXPECT_EQ(s.research().symbolSearchError, "control API returned HTTP 500: boom");
    // A failed search still counts as the one searched for, so the error is shown against the
    // right query.
    EXPECT_EQ(s.research().symbolSearchedQuery, "infy");
    EXPECT_FALSE(s.research().symbolSearchBusy);

    // Without a client the other search fields stay.
    s.setClientForTesting(std::nullopt);
    ASSERT_TRUE(awaitTask(s.searchSymbols(QStringLiteral("wipro"))));
    EXPECT_EQ(s.research().symbolSearchError, "The local core is still starting.");
    EXPECT_EQ(s.research().symbolSearchedQuery, "infy");
}

TEST_F(ResearchOps, AnOlderSearchAnsweringLateNeverOverwritesANewerOne)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    const QJsonObject tata{{"symbol", "TATA"}, {"exchange", "NSE"}, {"name", "Tata"}, {"yahoo_symbol", "TATA.NS"}};
    const QJsonObject tcs{{"symbol", "TCS"}, {"exchange", "NSE"}, {"name", "TCS"}, {"yahoo_symbol", "TCS.NS"}};
    // sequence() serves its replies in the order the requests arrive: the first search gets TATA
    // after half a second, the second gets TCS at once.
    script({{kSearch, sequence({reply(QJsonObject{{"ok", true}, {"results", QJsonArray{tata}}}, 200, 0.5),
                                reply(QJsonObject{{"ok", true}, {"results", QJsonArray{tcs}}})})}});
    auto older = s.searchSymbols(QStringLiteral("ta"));
    // The first request must have reached the core before the second search starts; otherwise the
    // two could swap replies and the test would prove nothing.
    ASSERT_TRUE(waitForRequests(kSearch, 1));
    ASSERT_TRUE(awaitTask(s.searchSymbols(QStringLiteral("tcs"))));
    // Waits for the late answer too, so the checks below run after it had its chance to overwrite
    // the newer results.
    ASSERT_TRUE(awaitTask(std::move(older)));
    ASSERT_EQ(s.research().symbolResults.size(), 1);
    EXPECT_EQ(s.research().symbolResults.first().symbol, "TCS");
    EXPECT_EQ(s.research().symbolSearchedQuery, "tcs");
    EXPECT_FALSE(s.research().symbolSearchBusy);
}

TEST_F(ResearchOps, AnOlderReadOfADossierAnsweringLateNeverStepsItsStagesBack)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // Dossier 7 with a single stage, so the status of that stage tells which of two replies is on
    // show.
    const auto withMandate = [](const char *status) {
        QJsonObject d = dossierState("TCS", 7);
        d.insert("stages", QJsonArray{QJsonObject{{"id", 700}, {"stage_key", "mandate"}, {"status", status}}});
        return d;
    };
    // Reads the state afresh on each call. No dossier, no stage list and an empty list all give
    // "none", which keeps them apart from a stage that has a status.
    const auto mandateStatus = [&]() -> QString {
        const auto &detail = s.research().researchDetail;
        if (!detail || !detail->stages || detail->stages->isEmpty())
            return QStringLiteral("none");
        return detail->stages->first().status.value_or(QString());
    };

    // The page's read is asked first and answered last: the run's newer read stays.
    script({{kResearchState, sequence({reply(withMandate("pending"), 200, 0.5), reply(withMandate("complete"))})}});
    // The task is started and kept, not awaited, so that its reply is still on the way when the
    // second read is made and answered.
    auto older = s.loadResearch(QStringLiteral("TCS"));
    ASSERT_TRUE(waitForRequests(kResearchState, 1));
    ASSERT_TRUE(awaitTask(s.loadResearch(QStringLiteral("TCS"))));
    EXPECT_EQ(mandateStatus(), "complete");
    ASSERT_TRUE(awaitTask(std::move(older)));
    EXPECT_EQ(mandateStatus(), "complete") << "the late reply stepped the stage back";

    // A read asked before a restart cleared the dossier brings none of the old revision's stages back.
    QJsonObject fresh = dossierState("TCS", 7);
    fresh.insert("stages", QJsonArray{});
    // The restart makes a read of its own. It is the second to arrive and so gets the fresh
    // dossier, while the read asked earlier gets the old stages half a second late.
    script({{kResearchRestart, reply(QJsonObject{{"ok", true}})},
            {kResearchState, sequence({reply(withMandate("complete"), 200, 0.5), reply(fresh)})}});
    // The reads made above are still in the count, so the wait is for one more than now.
    const qsizetype readsBefore = countOf(kResearchState);
    auto beforeRestart = s.loadResearch(QStringLiteral("TCS"));
    ASSERT_TRUE(waitForRequests(kResearchState, int(readsBefore) + 1));
    ASSERT_TRUE(awaitTask(s.restartDossier(QStringLiteral("TCS"))));
    ASSERT_TRUE(awaitTask(std::move(beforeRestart)));
    // The late reply says "complete"; "none" shows that it was dropped and the empty stage list of
    // the restarted dossier kept.
    EXPECT_EQ(mandateStatus(), "none");

    // Reads of another subject are not ordered against these: its reply is shown, then this subject's again.
    script({{kResearchState, reply(dossierState("INFY", 8))}});
    ASSERT_TRUE(awaitTask(s.loadResearch(QStringLiteral("INFY"))));
    ASSERT_TRUE(s.research().researchDetail && s.research().researchDetail->subject);
    EXPECT_EQ(*s.research().researchDetail->subject, "INFY");
    script({{kResearchState, reply(withMandate("complete"))}});
    ASSERT_TRUE(awaitTask(s.loadResearch(QStringLiteral("TCS"))));
    EXPECT_EQ(mandateStatus(), "complete");
}

TEST_F(ResearchOps, OpeningADossier)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // Set beforehand so that the check below shows a successful open clearing an older banner.
    s.setLastError(QStringLiteral("older failure"));
    // The subject is trimmed and put in upper case before it is sent: "  tcs \n" goes out as
    // "TCS".
    ASSERT_TRUE(awaitTask(s.openDossier(QStringLiteral("  tcs \n"), QStringLiteral("NSE"))));
    EXPECT_EQ(bodyOf(requestsTo(kResearchOpen).last()), (QJsonObject{{"subject", "TCS"}, {"exchange", "NSE"}}));
    EXPECT_EQ(s.research().researchOpenSubject, "TCS");
    EXPECT_EQ(s.research().briefPromptSubject, "TCS") << "the core created it";
    EXPECT_EQ(s.research().researchOpenWarning, "Listed on NSE and BSE; NSE prices are used.");
    EXPECT_FALSE(s.conn().lastError.has_value());

    // An existing dossier: no brief prompt; the older warning is cleared.
    s.setBriefPromptSubject(std::nullopt);
    script({{kResearchOpen, reply(QJsonObject{{"ok", true}, {"subject", "INFY"}, {"created", false}})}});
    ASSERT_TRUE(awaitTask(s.openDossier(QStringLiteral("infy"), QStringLiteral("BSE"))));
    EXPECT_FALSE(s.research().briefPromptSubject.has_value());
    EXPECT_FALSE(s.research().researchOpenWarning.has_value());
    EXPECT_EQ(s.research().researchOpenSubject, "INFY");

    // Blank: nothing at all.
    ASSERT_TRUE(awaitTask(s.openDossier(QStringLiteral(" \n "), QStringLiteral("NSE"))));
    // The two requests are the opens of TCS and INFY; the blank one added none.
    EXPECT_EQ(countOf(kResearchOpen), 2);
    EXPECT_FALSE(s.conn().lastError.has_value());

    // The built-in text is used only when the core gives no detail. For the HTTP 400 the detail
    // stands alone, without the status text that a failed search puts in front.
    const struct
    {
        QJsonObject script;
        const char *message;
    } refusals[] = {
        {reply(QJsonObject{{"ok", false}}), "The dossier could not be opened."},
        {reply(QJsonObject{{"ok", false}, {"detail", "Unknown listing."}}), "Unknown listing."},
        {reply(QJsonObject{{"detail", "bad subject"}}, 400), "bad subject"},
    };
    for (const auto &r : refusals) {
        script({{kResearchOpen, r.script}});
        ASSERT_TRUE(awaitTask(s.openDossier(QStringLiteral("wipro"), QStringLiteral("NSE"))));
        EXPECT_EQ(s.conn().lastError, r.message);
        // INFY is the last dossier opened with success, so it has to stay the open one through
        // each of these failures.
        EXPECT_EQ(s.research().researchOpenSubject, "INFY") << "a refusal changes nothing else";
    }

    s.setClientForTesting(std::nullopt);
    ASSERT_TRUE(awaitTask(s.openDossier(QStringLiteral("tcs"), QStringLiteral("NSE"))));
    EXPECT_EQ(s.conn().lastError, "The local core is still starting.");
}

TEST_F(ResearchOps, DecisionBriefAndFalsifierSuggestions)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    script({{kBrief, reply(QJsonObject{{"ok", true}, {"complete", false}})}});
    const QStringList falsifiers{QStringLiteral("Margin below 22%"), QStringLiteral("TCV under $8bn")};
    // The inner value is the reply's "complete": false means the brief was filed but is not
    // complete, which is not the same as the empty value of a failed filing.
    EXPECT_EQ(awaitTask(s.fileBrief(QStringLiteral("TCS"), QStringLiteral("Edge."), falsifiers, true)),
              std::optional<std::optional<bool>>(false));
    // The research question is sent as an empty string, not left out, and the override flag stands
    // beside the brief, not inside it.
    EXPECT_EQ(bodyOf(requestsTo(kBrief).last()),
              (QJsonObject{{"subject", "TCS"},
                           {"brief", QJsonObject{{"research_question", ""},
                                                 {"edge_sentence", "Edge."},
                                                 {"falsifiers", QJsonArray{"Margin below 22%", "TCV under $8bn"}}}},
                           {"override_brief", true}}));

    script({{kBrief, reply(QJsonObject{{"ok", false}})}});
    // The nested type is spelled out because a bare std::nullopt would compare with the outer
    // optional, which is empty only if the task did not finish.
    EXPECT_EQ(awaitTask(s.fileBrief(QStringLiteral("TCS"), QStringLiteral("Edge."), falsifiers, false)),
              std::optional<std::optional<bool>>(std::optional<bool>()));
    EXPECT_EQ(s.conn().lastError, "The brief could not be filed.");

    // Suggestions never show a failure.
    s.setLastError(std::nullopt);
    script({{kSuggest, reply(QJsonObject{{"detail", "boom"}}, 500)}});
    // A failure gives an empty list, so the caller needs no separate error path.
    EXPECT_EQ(awaitTask(s.suggestFalsifiers(QStringLiteral("TCS"))), std::optional(QList<FalsifierCandidate>()));
    script({{kSuggest, reply(QJsonObject{{"ok", false}, {"candidates", QJsonArray{QJsonObject{{"text", "Debt up"}}}}})}});
    const auto refused = awaitTask(s.suggestFalsifiers(QStringLiteral("TCS")));
    ASSERT_TRUE(refused.has_value());
    ASSERT_EQ(refused->size(), 1) << "a refusal still hands back its candidates";
    EXPECT_EQ(refused->first().text, "Debt up");
    EXPECT_FALSE(s.conn().lastError.has_value());

    s.setClientForTesting(std::nullopt);
    EXPECT_EQ(awaitTask(s.fileBrief(QStringLiteral("TCS"), QStringLiteral("Edge."), falsifiers, false)),
              std::optional<std::optional<bool>>(std::optional<bool>()));
    EXPECT_EQ(s.conn().lastError, "The local core is still starting.");
}

TEST_F(ResearchOps, RedoAndRestartStopTheRunOfTheirSubjectEvenWhenRefused)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // Each row names the request to refuse, the message expected for it, and which of the two
    // operations to call.
    const struct
    {
        QString line;
        QString refusal;
        bool redo;
    } ops[] = {{kRedo, QStringLiteral("The core refused to re-run this stage."), true},
               {kResearchRestart, QStringLiteral("The core refused to restart this dossier."), false}};
    for (const auto &op : ops) {
        SCOPED_TRACE(op.line.toStdString());
        // The turn is answered late, so the run is still waiting when the other call comes. Its
        // next action is "stage", which would make a running run ask for another turn; the
        // unchanged count of advances at the end shows that it did not.
        script({{kResearchAdvance, reply(QJsonObject{{"ok", true}, {"next_action", "stage"}}, 200, 0.5)},
                {op.line, reply(QJsonObject{{"ok", false}})}});
        const qsizetype before = countOf(kResearchAdvance);
        auto run = s.runResearch(QStringLiteral("TCS"), 12);
        // Read while the run is active, for comparison: the ticket must have risen afterwards,
        // even though the core refused the operation.
        const qint64 ticket = s.research().runTicket;
        // The run's first turn is at the core when the redo or restart comes.
        ASSERT_TRUE(waitForRequests(kResearchAdvance, before + 1));
        const bool done = op.redo ? *awaitTask(s.redoStage(QStringLiteral("TCS"), QStringLiteral("moat")))
                                  : *awaitTask(s.restartDossier(QStringLiteral("TCS")));
        EXPECT_FALSE(done);
        EXPECT_EQ(s.conn().lastError, op.refusal);
        EXPECT_GT(s.research().runTicket, ticket);
        EXPECT_FALSE(s.research().researchRunSubject.has_value());
        // Counted after the redo or restart but before the run's late reply is awaited, so any
        // further turn would show as a difference.
        const qsizetype advances = countOf(kResearchAdvance);
        ASSERT_TRUE(awaitTask(std::move(run)));
        EXPECT_EQ(countOf(kResearchAdvance), advances) << "the stopped run stays stopped";
    }

    // A run of another subject is left alone: its turn is kept at the core until the redo has been answered.
    const QString turn = QStringLiteral("infy-turn");
    // A held reply is kept back until release() is called with the same name, so the order of
    // events does not hang on a delay. "done" then ends the run after this one turn.
    script({{kResearchAdvance, held(reply(QJsonObject{{"ok", true}, {"next_action", "done"}}), turn)},
            {kRedo, reply(QJsonObject{{"ok", true}})}});
    const qsizetype advancesBefore = countOf(kResearchAdvance);
    auto other = s.runResearch(QStringLiteral("INFY"), 12);
    ASSERT_TRUE(waitForRequests(kResearchAdvance, advancesBefore + 1));
    EXPECT_EQ(awaitTask(s.redoStage(QStringLiteral("TCS"), QStringLiteral("moat"))), std::optional(true));
    // Must be checked before the release: once its turn is answered the run ends by itself and the
    // subject is cleared anyway.
    EXPECT_EQ(s.research().researchRunSubject, "INFY");
    release(turn);
    ASSERT_TRUE(awaitTask(std::move(other)));
    EXPECT_FALSE(s.research().researchRunSubject.has_value()) << "the run ended when its turn was answered";

    // Both calls answer false when there is no client, not an empty result.
    s.setClientForTesting(std::nullopt);
    EXPECT_EQ(awaitTask(s.redoStage(QStringLiteral("TCS"), QStringLiteral("moat"))), std::optional(false));
    EXPECT_EQ(awaitTask(s.restartDossier(QStringLiteral("TCS"))), std::optional(false));
}

TEST_F(ResearchOps, RedoAndRestartReloadTheDossierTheyChanged)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    script({{kResearchState, reply(dossierState("TCS", 7))}, {kRedo, reply(QJsonObject{{"ok", true}})}});
    s.setLastError(QStringLiteral("older failure"));
    EXPECT_EQ(awaitTask(s.redoStage(QStringLiteral("TCS"), QStringLiteral("moat"))), std::optional(true));
    EXPECT_EQ(bodyOf(requestsTo(kRedo).last()), (QJsonObject{{"subject", "TCS"}, {"stage", "moat"}}));
    // The dossier's own reload (the list may be reloaded after it).
    QList<QJsonObject> subjectQueries;
    // The list is read from the same endpoint without a subject, so only requests that name one
    // count as reloads of a dossier.
    for (const QJsonObject &r : requestsTo(kResearchState))
        if (queryOf(r).contains(QStringLiteral("subject")))
            subjectQueries << queryOf(r);
    ASSERT_FALSE(subjectQueries.isEmpty());
    EXPECT_EQ(subjectQueries.last(), (QJsonObject{{"subject", "TCS"}}));
    ASSERT_TRUE(s.research().researchDetail.has_value());
    EXPECT_EQ(s.research().researchDetail->dossier->id, 7);
    EXPECT_FALSE(s.conn().lastError.has_value());

    // Restart empties the view before it reloads it, so no stage of the old revision is shown meanwhile.
    script({{kResearchState, reply(dossierState("TCS", 8), 200, 0.3)}, {kResearchRestart, reply(QJsonObject{{"ok", true}})}});
    const qsizetype stateRequests = countOf(kResearchState);
    auto restart = s.restartDossier(QStringLiteral("TCS"));
    // Once the reload has reached the core the view must already be empty; checking earlier could
    // look before the restart itself was answered.
    ASSERT_TRUE(waitForRequests(kResearchState, stateRequests + 1));
    EXPECT_FALSE(s.research().researchDetail.has_value());
    EXPECT_EQ(awaitTask(std::move(restart)), std::optional(true));
    EXPECT_EQ(s.research().researchDetail->dossier->id, 8);

    // Restarting another subject (a voice action) leaves the dossier on screen.
    script({{kResearchState, reply(dossierState("INFY", 9))}, {kResearchRestart, reply(QJsonObject{{"ok", true}})}});
    EXPECT_EQ(awaitTask(s.restartDossier(QStringLiteral("INFY"))), std::optional(true));
    ASSERT_TRUE(s.research().researchDetail.has_value());
    // The INFY reply was there to be read, yet TCS stays: only a restart of the subject on screen
    // may clear or replace the view.
    EXPECT_EQ(s.research().researchDetail->dossier->subject, "TCS");

    // The result does not depend on the reload.
    script({{kResearchState, reply(QJsonObject{{"detail", "db locked"}}, 500)}, {kRedo, reply(QJsonObject{{"ok", true}})}});
    EXPECT_EQ(awaitTask(s.redoStage(QStringLiteral("TCS"), QStringLiteral("moat"))), std::optional(true))
        << "the result does not depend on the reload";
}

TEST_F(ResearchOps, ReportAndAudit)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // A refusal is a valid reply with its own error code, so it goes back to the caller and no
    // banner is raised.
    const QJsonObject refusedReport{{"ok", false}, {"error_code", "no_dossier"}, {"detail", "Nothing to print."}};
    script({{kReport, reply(refusedReport)}});
    const auto report = awaitTask(s.buildReport(QStringLiteral("TCS"), true));
    ASSERT_TRUE(report && *report);
    EXPECT_EQ((*report)->error_code, "no_dossier") << "a refusal is handed back unchanged";
    EXPECT_EQ(bodyOf(requestsTo(kReport).last()), (QJsonObject{{"subject", "TCS"}, {"deliver", true}}));
    EXPECT_FALSE(s.conn().lastError.has_value());

    script({{kReport, reply(QJsonObject{{"detail", "boom"}}, 500)}});
    // An HTTP failure leaves no reply to hand back: the inner optional is empty and the error goes
    // to the banner instead.
    EXPECT_EQ(awaitTask(s.buildReport(QStringLiteral("TCS"), false)),
              std::optional<std::optional<ResearchReportResponse>>(std::optional<ResearchReportResponse>()));
    EXPECT_EQ(s.conn().lastError, "control API returned HTTP 500: boom");

    // The audit is always forced and reloads the dossier, whatever its outcome.
    s.setLastError(std::nullopt);
    script({{kAudit, reply(QJsonObject{{"ok", false}, {"error_code", "stages_incomplete"}})}});
    // Taken before the audit, so that exactly one further read can be attributed to it.
    const qsizetype reloads = countOf(kResearchState);
    const auto refused = awaitTask(s.runAudit(QStringLiteral("TCS")));
    ASSERT_TRUE(refused && *refused);
    EXPECT_EQ((*refused)->error_code, "stages_incomplete");
    EXPECT_EQ(bodyOf(requestsTo(kAudit).last()), (QJsonObject{{"subject", "TCS"}, {"force", true}}));
    EXPECT_EQ(countOf(kResearchState), reloads + 1);

    // A timed-out audit comes back as a failed reply made here; the banner is untouched.
    {
        TimerScale fast(0.0002); // 1560 s becomes about 0.3 s; the text keeps the real timeout
        // The reply takes 3 s, about ten times the shortened timeout of 0.3 s, so the timeout
        // comes first.
        script({{kAudit, reply(QJsonObject{{"ok", true}}, 200, 3)}});
        const auto timedOut = awaitTask(s.runAudit(QStringLiteral("TCS")));
        ASSERT_TRUE(timedOut && *timedOut);
        EXPECT_EQ((*timedOut)->ok, false);
        EXPECT_EQ((*timedOut)->subject, "TCS");
        // This code and the text below are filled in on this side, so the caller can show a
        // timeout the same way as a refusal by the core.
        EXPECT_EQ((*timedOut)->error_code, "request_failed");
        EXPECT_EQ((*timedOut)->detail, "Request timed out after 1560s. Retry shortly.");
        EXPECT_EQ(countOf(kResearchState), reloads + 1) << "no reload after a failed request";
    }
    EXPECT_FALSE(s.conn().lastError.has_value());

    s.setClientForTesting(std::nullopt);
    // Without a client the audit gives an empty inner optional, not the made-up failed reply of a
    // timeout, and unlike the search or the brief it leaves no message about the core still
    // starting.
    EXPECT_EQ(awaitTask(s.runAudit(QStringLiteral("TCS"))), std::optional<std::optional<ResearchAuditResponse>>(std::optional<ResearchAuditResponse>()));
    EXPECT_EQ(awaitTask(s.buildReport(QStringLiteral("TCS"), false)),
              std::optional<std::optional<ResearchReportResponse>>(std::optional<ResearchReportResponse>()));
    EXPECT_FALSE(s.conn().lastError.has_value()) << "no client: nothing shown";
}
