// The run console and its controls against the demo's nine-stage run: start, busy core, stop during a reload,
// resume, a background run of another subject, the stage list updating in place, and a core that dies under the
// run and comes back.

#include "DossierPageFixture.h"
#include "support/Eventually.h"

#include "pages/dossier/FindingsView.h"
#include "pages/dossier/StageList.h"

namespace quorvanta::test {
namespace {

using namespace Qt::StringLiterals;

class DossierRun : public DossierPageFixture
{
};

TEST_F(DossierRun, StartRunsTheNineStagesAndTheAuditWithRowsUpdatedInPlace)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"RELIANCE"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.start"_s));
    EXPECT_EQ(shownText(u"dossier.runStatus"_s), u"Not started"_s);
    EXPECT_EQ(shown(u"dossier.position"_s), nullptr); // RELIANCE is not held

    click(u"dossier.start"_s);
    ASSERT_TRUE(waitShown(u"dossier.stop"_s));
    EXPECT_TRUE(shownText(u"dossier.runStatus"_s).startsWith(u"Working — "_s));

    // Open the first stage once it is filed: later turns leave its findings view alone and the row open.
    StageRow *mandate = page->findChild<StageList *>()->row(u"mandate"_s);
    ASSERT_NE(mandate, nullptr);
    ASSERT_TRUE(test::eventually([&] { return page->detail() && page->detail()->stages
                                             && page->detail()->stages->at(0).status == u"complete"_s; }));
    p.setExpandedStage(u"mandate"_s);
    ASSERT_TRUE(test::eventually([&] { return mandate->findingsView() != nullptr; }));
    FindingsView *view = mandate->findingsView();
    EXPECT_TRUE(view->findingRect(u"revenue_segments"_s).has_value());

    ASSERT_TRUE(waitShown(u"dossier.verdict"_s));
    ASSERT_TRUE(waitShown(u"dossier.auditCard"_s));
    ASSERT_TRUE(test::eventually([&] { return !state->research().researchRunSubject; }));
    EXPECT_EQ(countOf(u"POST /research/advance"_s), 10); // nine stages and the audit
    EXPECT_EQ(mandate->findingsView(), view);
    EXPECT_EQ(p.pageState().expandedStage, u"mandate"_s);
    // Closed without an error: no status row, and the rows carry their statuses.
    EXPECT_EQ(shown(u"dossier.stoppedRow"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.runErrorRow"_s), nullptr);
    QLabel *glyph = page->findChild<StageList *>()->row(u"management"_s)->findChild<QLabel *>(u"glyph"_s);
    EXPECT_EQ(glyph->accessibleName(), u"filed with gaps"_s);
    // Every advance named this subject.
    for (const QJsonObject &body : bodiesTo(u"POST /research/advance"_s))
        EXPECT_EQ(body.value(u"subject"_s).toString(), u"RELIANCE"_s);
}

TEST_F(DossierRun, BusyCoreShowsTheWaitingLineThenTheRunGoesOn)
{
    timing.runBusyPause = std::chrono::milliseconds(1200);
    ASSERT_TRUE(startDemoCore());
    openPage(u"RELIANCE"_s);
    ASSERT_TRUE(waitLoaded());
    script({{"POST /research/advance", sequence({status(503), QJsonObject()})}});
    click(u"dossier.start"_s);
    ASSERT_TRUE(test::eventually(
        [&] { return shownText(u"dossier.runStatus"_s).startsWith(u"Waiting for the turn already running to finish"_s); }));
    ASSERT_TRUE(test::eventually([&] { return countOf(u"POST /research/advance"_s) >= 2; }));
    ASSERT_TRUE(test::eventually([&] { return shownText(u"dossier.runStatus"_s).startsWith(u"Working — "_s); }));
    click(u"dossier.stop"_s);
}

TEST_F(DossierRun, StopDuringTheReloadSendsNoFurtherTurnAndResumeGoesOn)
{
    ASSERT_TRUE(startDemoCore());
    openPage(u"RELIANCE"_s);
    ASSERT_TRUE(waitLoaded());
    const qsizetype loadsBefore = countOf(u"GET /research/state"_s);
    // Every reload now waits at the core until it is let go: the Stop below lands while the run reloads after its
    // first turn.
    script({{"GET /research/state", held({}, u"reload"_s)}});
    click(u"dossier.start"_s);
    ASSERT_TRUE(waitForRequests(u"POST /research/advance"_s, 1));
    ASSERT_TRUE(test::eventually([&] { return countOf(u"GET /research/state"_s) > loadsBefore; }));
    const int readsEnded = controlCalls.ended(u"/research/state"_s);
    click(u"dossier.stop"_s);
    // The stopped row shows while the reload is still on its way.
    ASSERT_TRUE(waitShown(u"dossier.start"_s));
    EXPECT_EQ(controlCalls.ended(u"/research/state"_s), readsEnded) << "the stopped row waited for the reload";
    release(u"reload"_s);
    ASSERT_TRUE(controlCalls.awaitIdle(u"/research/state"_s)) << "the reload in flight never came";
    QTest::qWait(1000); // a time in which nothing may happen: the landed reload sends no further turn
    EXPECT_EQ(countOf(u"POST /research/advance"_s), 1);
    EXPECT_FALSE(state->research().researchRunSubject.has_value());

    script({});
    ASSERT_TRUE(test::eventually([&] { return shownText(u"dossier.runStatus"_s).startsWith(u"Stopped at "_s); }));
    EXPECT_EQ(shown<QAbstractButton>(u"dossier.start"_s)->text(), u"Resume"_s);
    click(u"dossier.start"_s);
    ASSERT_TRUE(waitForRequests(u"POST /research/advance"_s, 2));
    click(u"dossier.stop"_s);
}

TEST_F(DossierRun, AnotherSubjectsRunNeverPaintsThisPageAndDisablesStart)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"TCS"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.start"_s));
    const QString paused = shownText(u"dossier.runStatus"_s);
    EXPECT_TRUE(paused.startsWith(u"Stopped at Pre-mortem & Risks — idle 2h"_s)) << paused.toStdString();

    // Another page starts RELIANCE's run and loads its dossier into the state.
    auto run = state->runResearch(u"RELIANCE"_s, 12);
    auto load = state->loadResearch(u"RELIANCE"_s);
    ASSERT_TRUE(test::eventually([&] { return state->research().researchDetail
                                             && state->research().researchDetail->subject == u"RELIANCE"_s; }));
    QTest::qWait(300); // a time in which nothing may happen: the page keeps TCS while the state holds RELIANCE
    ASSERT_NE(p.detail(), nullptr);
    EXPECT_EQ(p.detail()->dossier->subject, u"TCS"_s);
    // The page has taken in the other run. Its status row is made anew as that run goes on and shows a turn of the
    // loop later, so it is read once it shows.
    ASSERT_TRUE(test::eventually(
        [&] { return shown<QAbstractButton>(u"dossier.start"_s) && !shownText(u"dossier.otherRun"_s).isEmpty(); }));
    EXPECT_EQ(shownText(u"dossier.runStatus"_s), paused);
    QAbstractButton *start = shown<QAbstractButton>(u"dossier.start"_s);
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(shownText(u"dossier.otherRun"_s),
              u"The research run of RELIANCE is active — start this one once it finishes."_s);
    // The data requests are TCS's own.
    EXPECT_EQ(shown<QAbstractButton>(u"dossier.supplyData"_s)->text(), u"Supply data (2 pending)"_s);

    state->stopResearchRun();
    ASSERT_TRUE(test::eventually([&] { return shown<QAbstractButton>(u"dossier.start"_s)
                                             && shown<QAbstractButton>(u"dossier.start"_s)->isEnabled(); }));
    EXPECT_EQ(shown(u"dossier.otherRun"_s), nullptr);
    // The stopped loop ends once its turn in flight is answered.
    EXPECT_TRUE(awaitTask(std::move(run)));
    EXPECT_TRUE(awaitTask(std::move(load)));
}

TEST_F(DossierRun, RunEndingOnAnOperatorRequestShowsItsMessage)
{
    ASSERT_TRUE(startDemoCore());
    openPage(u"TCS"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.start"_s)) << shownText(u"dossier.runStatus"_s).toStdString();
    click(u"dossier.start"_s);
    ASSERT_TRUE(test::eventually([&] {
        return shownText(u"dossier.resumeError"_s)
            == u"This stage needs operator-supplied evidence before it can continue."_s;
    }));
    EXPECT_EQ(countOf(u"POST /research/advance"_s), 1);
}

// The core dies while the run files its stages, and the supervisor starts it again: the core that comes back holds
// none of RELIANCE's stages (the demo keeps its runs in memory). The page reads the dossier from it at once, without
// being opened again, and still says how the run ended.
TEST_F(DossierRun, ACoreThatRestartsUnderTheRunIsReadAgain)
{
    core.setScenario({{"demo", true}});
    makeState();
    ASSERT_TRUE(connect()); // the state's own supervisor, whose restart reaches the page as in the application
    const BridgeClient first = *state->client();
    DossierDetailView &p = openPage(u"RELIANCE"_s);
    ASSERT_TRUE(waitLoaded());
    const auto filed = [&] {
        qsizetype count = 0;
        if (p.detail() && p.detail()->stages) {
            for (const auto &stage : *p.detail()->stages)
                count += stage.status == u"complete"_s || stage.status == u"partial"_s;
        }
        return count;
    };
    ASSERT_EQ(filed(), 0);
    const auto valuationReads = [&] { return countOf(u"GET /research/valuation"_s); };
    ASSERT_TRUE(test::eventually([&] { return p.pageState().valuation.reply.has_value(); }));
    const qsizetype valuationBefore = valuationReads();

    click(u"dossier.start"_s);
    ASSERT_TRUE(test::eventually([&] { return filed() >= 3; })) << "the run filed " << filed() << " stages";
    p.setExpandedStage(u"mandate"_s);
    ASSERT_TRUE(killCore());
    ASSERT_TRUE(waitForAnotherCore(first)) << "the core never came back";
    ASSERT_TRUE(test::eventually([&] { return p.detail() && filed() == 0; }))
        << "the page still shows " << filed() << " stages filed by the core that went";
    EXPECT_FALSE(state->research().researchRunSubject.has_value());
    EXPECT_TRUE(p.pageState().resumeError.has_value()) << "how the run ended was dropped";
    EXPECT_EQ(p.pageState().expandedStage, u"mandate"_s);
    EXPECT_FALSE(p.pageState().loadError.has_value());
    // The valuation is read from the new core too, with the blocks shown meanwhile.
    ASSERT_TRUE(test::eventually([&] { return valuationReads() > valuationBefore; }));
    ASSERT_TRUE(controlCalls.awaitIdle(u"/research/valuation"_s));
    EXPECT_EQ(p.pageState().valuation.phase, DossierDetailView::Valuation::Phase::loaded);
    EXPECT_TRUE(p.pageState().valuation.reply.has_value());
}

} // namespace
} // namespace quorvanta::test
