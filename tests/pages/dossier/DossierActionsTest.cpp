// The dossier page's actions and failures: audit, redo, restart, export, a failed load, a failed valuation
// fetch, a subject change, and the newer audit a run files.

#include "support/Settle.h"
#include "support/Eventually.h"
#include "DossierPageFixture.h"
#include "support/AccessibleWindows.h"
#include "support/TestPaths.h"

#include "app/kit/FocusPlace.h"
#include "pages/dossier/ExportSheet.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace quorvanta::test {
namespace {

using namespace Qt::StringLiterals;

class DossierActions : public DossierPageFixture
{
};

TEST_F(DossierActions, ClosedDossierShowsVerdictAuditAndValuation)
{
    ASSERT_TRUE(startDemoCore());
    // The held price this test reads is the canned overview's, not the demo portfolio's moving one.
    QFile canned(quorvanta::test::fixturesDir() + QStringLiteral("/wire/portfolio.overview.json"));
    ASSERT_TRUE(canned.open(QIODevice::ReadOnly));
    script({{u"GET /portfolio/overview"_s, QJsonObject{{u"json"_s, QJsonDocument::fromJson(canned.readAll()).object()}}}});
    openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.verdict"_s));
    ASSERT_TRUE(waitShown(u"dossier.auditModel"_s));
    ASSERT_TRUE(waitShown(u"dossier.weights"_s));
    ASSERT_TRUE(waitShown(u"dossier.rangeComparison"_s));
    ASSERT_TRUE(waitForRequests(u"GET /market/levels"_s, 2));
    EXPECT_NE(shown(u"dossier.auditCard"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.stoppedRow"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.runErrorRow"_s), nullptr);
    EXPECT_EQ(shownText(u"dossier.auditModel"_s), u"core-analyst-large · fresh context"_s);
    EXPECT_EQ(shownText(u"dossier.weights"_s),
              u"scored over 88 of 100 weight — 12 could not be scored and was removed from the denominator, not defaulted"_s);
    EXPECT_EQ(shownText(u"dossier.gates"_s), u"Gates 4/5"_s);
    ASSERT_TRUE(waitShown(u"dossier.screen.dcf"_s));
    // Screens sorted by key; a range replaces the value; an abstention shows its reason.
    EXPECT_EQ(shown(u"dossier.screen.dcf"_s)->findChild<QLabel *>(u"figure"_s)->text(), u"1,320.00 – 1,780.00 – 2,050.00"_s);
    EXPECT_EQ(shown(u"dossier.screen.epv"_s)->findChild<QLabel *>(u"figure"_s)->text(),
              u"Needs five years of EBIT; three are stored"_s);
    EXPECT_EQ(shownText(u"dossier.screenNeeds.graham_number"_s), u"needs: book_value_fy25"_s);
    // INFY is held: the position card sets its holding against INFY's own Stage 6 range, whose upside agrees.
    ASSERT_TRUE(waitShown(u"dossier.rangeComparison"_s));
    EXPECT_TRUE(shownText(u"dossier.priceZone"_s).startsWith(u"At ₹1,595.00 the price sits between bear and base — under its base case, with +11.6% to base."_s))
        << shownText(u"dossier.priceZone"_s).toStdString();
    const QList<QJsonObject> levels = requestsTo(u"GET /market/levels"_s);
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(queryOf(levels[0]).value(u"recent_days"_s).toString(), u"100"_s);
}

TEST_F(DossierActions, AuditInFlightDisablesRetryAndTheReplyShows)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    // A refused redo leaves its message: the closed dossier shows it in the error row with Retry audit.
    script({{"POST /research/redo_stage", refusal(u"Stage moat is locked while the audit is filed."_s)}});
    p.startRedo(u"moat"_s);
    ASSERT_TRUE(waitShown(u"dossier.retryAudit"_s));
    EXPECT_EQ(shownText(u"dossier.resumeError"_s), u"Stage moat is locked while the audit is filed."_s);

    script({{"POST /research/audit", QJsonObject{{"delay", 1.0}}}});
    click(u"dossier.retryAudit"_s);
    ASSERT_TRUE(test::eventually([&] { return p.pageState().auditing; }));
    ASSERT_TRUE(test::eventually([&] { auto *b = shown<QAbstractButton>(u"dossier.retryAudit"_s);
                                      return b && !b->isEnabled(); }));
    EXPECT_NE(shown(u"dossier.auditBusy"_s), nullptr);
    p.startAudit(); // a second press while in flight sends nothing
    ASSERT_TRUE(test::eventually([&] { return !p.pageState().auditing; }));
    EXPECT_EQ(countOf(u"POST /research/audit"_s), 1);
    EXPECT_TRUE(bodiesTo(u"POST /research/audit"_s)[0].value(u"force"_s).toBool());
    // An ok audit clears the error and its row.
    ASSERT_TRUE(test::eventually([&] { return shown(u"dossier.runErrorRow"_s) == nullptr; }));
    EXPECT_FALSE(p.pageState().resumeError);
}

TEST_F(DossierActions, FailedAuditRequestShowsItsMessageInTheCard)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    script({{"POST /research/audit", fault(500, u"audit worker crashed"_s)}});
    click(u"dossier.audit"_s);
    ASSERT_TRUE(test::eventually([&] { return !shownText(u"dossier.auditFailure"_s).isEmpty(); }));
    EXPECT_TRUE(shownText(u"dossier.auditFailure"_s).contains(u"audit worker crashed"_s))
        << shownText(u"dossier.auditFailure"_s).toStdString();
    EXPECT_EQ(p.shownAudit()->error_code, u"request_failed"_s);
}

TEST_F(DossierActions, RedoFailureShowsItsOwnMessageNeverAnUnrelatedOne)
{
    struct Case
    {
        QJsonObject reply;
        QString shown;
    };
    const Case cases[] = {
        {refusal(u"The stage is locked."_s), u"The stage is locked."_s},
        {refusal(QString()), u"The core refused to re-run this stage."_s},
    };
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"TCS"_s);
    ASSERT_TRUE(waitLoaded());
    for (const Case &c : cases) {
        state->setLastError(u"Portfolio sync failed: broker offline"_s); // unrelated, already in the banner
        script({{"POST /research/redo_stage", c.reply}});
        p.startRedo(u"moat"_s);
        ASSERT_TRUE(test::eventually([&] { return !p.pageState().redoingStage && p.pageState().resumeError; }));
        EXPECT_EQ(p.pageState().resumeError, c.shown);
        ASSERT_TRUE(waitShown(u"dossier.resumeError"_s));
        EXPECT_EQ(shownText(u"dossier.resumeError"_s), c.shown);
    }
    // The same refusal twice still shows the core's reason.
    script({{"POST /research/redo_stage", refusal(u"The stage is locked."_s)}});
    p.startRedo(u"moat"_s);
    ASSERT_TRUE(test::eventually([&] { return !p.pageState().redoingStage && p.pageState().resumeError; }));
    p.startRedo(u"moat"_s);
    ASSERT_TRUE(test::eventually([&] { return !p.pageState().redoingStage && p.pageState().resumeError; }));
    EXPECT_EQ(p.pageState().resumeError, u"The stage is locked."_s);
}

TEST_F(DossierActions, RedoOfOneStageDisablesEveryRedoAndClosesTheRows)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"TCS"_s);
    ASSERT_TRUE(waitLoaded());
    p.setExpandedStage(u"valuation"_s);
    script({{"POST /research/redo_stage", QJsonObject{{"delay", 0.8}}}});
    p.startRedo(u"moat"_s);
    ASSERT_TRUE(test::eventually([&] { return shown(u"dossier.stage.moat"_s) && shown(u"dossier.stage.moat"_s)
                                             ->findChild<QWidget *>(u"redoBusy"_s)->isVisible(); }));
    auto *other = shown(u"dossier.stage.mandate"_s)->findChild<QAbstractButton *>(u"redo"_s);
    EXPECT_FALSE(other->isEnabled());
    ASSERT_TRUE(test::eventually([&] { return !p.pageState().redoingStage; }));
    EXPECT_FALSE(p.pageState().expandedStage);
    EXPECT_FALSE(p.pageState().resumeError);
    const QJsonObject body = lastBodyTo(u"POST /research/redo_stage"_s);
    EXPECT_EQ(body.value(u"subject"_s).toString(), u"TCS"_s);
    ASSERT_TRUE(test::eventually([&] { return other->isEnabled(); }));
}

TEST_F(DossierActions, RestartAsksFirstThenStartsOver)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    click(u"dossier.restart"_s);
    auto *box = page->findChild<QMessageBox *>(u"dossier.restartConfirmation"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Restart INFY from stage 1?"_s);
    box->findChild<QAbstractButton *>(u"dossier.restartCancel"_s)->click();
    // Whatever the cancel set off has been answered; then a window in which no restart may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(200);
    EXPECT_EQ(countOf(u"POST /research/restart"_s), 0);

    // The cancelled box has closed and gone.
    ASSERT_TRUE(test::eventually([&] { return page->findChild<QMessageBox *>(u"dossier.restartConfirmation"_s) == nullptr; }));
    click(u"dossier.restart"_s);
    box = page->findChild<QMessageBox *>(u"dossier.restartConfirmation"_s);
    ASSERT_NE(box, nullptr);
    box->findChild<QAbstractButton *>(u"dossier.restartConfirm"_s)->click();
    ASSERT_TRUE(waitForRequests(u"POST /research/restart"_s, 1));
    ASSERT_TRUE(test::eventually([&] { return shownText(u"dossier.runStatus"_s) == u"Not started"_s; }));
    ASSERT_TRUE(test::eventually([&] { return !p.pageState().restarting; }));
    EXPECT_EQ(shown(u"dossier.verdict"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.auditCard"_s), nullptr);
}

TEST_F(DossierActions, RestartWhoseReloadFailsShowsLoadingThenTheErrorNeverTheOldRevision)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_NE(shown(u"dossier.verdict"_s), nullptr);

    // The core accepts the restart; every reload of the dossier after it fails.
    script({{"GET /research/state", fault(500, u"dossier store offline"_s)}});
    // Once the page has let go of the old revision it never shows it again.
    bool loadingSeen = false;
    bool oldRevisionAfterAccept = false;
    QObject::connect(state.get(), &AppState::changed, &p, [&](AppState::Field) {
        if (!p.detail() && !p.pageState().loadError && p.pageState().restarting)
            loadingSeen = true;
        else if (loadingSeen && p.detail() && p.detail()->verdict)
            oldRevisionAfterAccept = true;
    });
    click(u"dossier.restart"_s);
    auto *box = page->findChild<QMessageBox *>(u"dossier.restartConfirmation"_s);
    ASSERT_NE(box, nullptr);
    box->findChild<QAbstractButton *>(u"dossier.restartConfirm"_s)->click();
    ASSERT_TRUE(waitForRequests(u"POST /research/restart"_s, 1));
    ASSERT_TRUE(test::eventually([&] { return !p.pageState().restarting; }));
    // The restart's calls have come back; then a window in which the old revision may not come back.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(50);

    EXPECT_FALSE(oldRevisionAfterAccept);
    EXPECT_TRUE(loadingSeen);
    EXPECT_EQ(p.detail(), nullptr);
    EXPECT_EQ(shown(u"dossier.content"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.verdict"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.auditCard"_s), nullptr);
    ASSERT_NE(shown(u"dossier.loadError"_s), nullptr);
    EXPECT_TRUE(shownText(u"dossier.loadErrorText"_s).contains(u"dossier store offline"_s))
        << shownText(u"dossier.loadErrorText"_s).toStdString();

    // Retry brings the restarted dossier, with its Start.
    script({});
    click(u"dossier.loadRetry"_s);
    ASSERT_TRUE(test::eventually([&] { return shownText(u"dossier.runStatus"_s) == u"Not started"_s; }))
        << shownText(u"dossier.runStatus"_s).toStdString();
    EXPECT_NE(shown(u"dossier.start"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.verdict"_s), nullptr);
}

TEST_F(DossierActions, RefusedRestartKeepsTheDossierShown)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    script({{"POST /research/restart", reply(QJsonObject{{"ok", false}, {"detail", u"a run is filing"_s}})}});
    p.performRestart();
    ASSERT_TRUE(waitForRequests(u"POST /research/restart"_s, 1));
    ASSERT_TRUE(test::eventually([&] { return !p.pageState().restarting; }));
    // The refusal goes to the root banner; the unchanged revision stays on the page.
    EXPECT_EQ(state->conn().lastError, std::optional<QString>(u"a run is filing"_s));
    EXPECT_NE(shown(u"dossier.verdict"_s), nullptr);
    EXPECT_EQ(shown(u"dossier.loadError"_s), nullptr);
}

TEST_F(DossierActions, ExportWithAndWithoutDeliveryAndItsFailures)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    click(u"dossier.export"_s);
    auto *sheet = page->findChild<ExportSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(test::eventually([&] { return sheet->isVisible(); }));
    const auto inSheet = [&](const QString &name) {
        QLabel *label = nullptr;
        for (QLabel *l : sheet->findChildren<QLabel *>(name))
            if (l->isVisibleTo(sheet))
                label = l;
        return label ? label->text() : QString();
    };
    EXPECT_EQ(inSheet(u"dossier.deliverHint"_s),
              u"The PDF is written to the data directory only — nothing leaves this computer."_s);

    // With delivery.
    sheet->findChild<QCheckBox *>(u"dossier.deliverToggle"_s)->setChecked(true);
    auto *build = sheet->findChild<QPushButton *>(u"dossier.buildPdf"_s);
    build->click();
    ASSERT_TRUE(test::eventually([&] { return !inSheet(u"dossier.exportDelivery"_s).isEmpty(); }));
    EXPECT_EQ(inSheet(u"dossier.exportPath"_s), u"reports/INFY-r1.pdf"_s);
    EXPECT_EQ(inSheet(u"dossier.exportName"_s), u"INFY-r1.pdf"_s);
    EXPECT_EQ(inSheet(u"dossier.exportSize"_s), u"280 KB"_s);
    EXPECT_EQ(inSheet(u"dossier.exportPages"_s), u"14p"_s);
    EXPECT_EQ(inSheet(u"dossier.exportDelivery"_s), u"Delivered via telegram"_s);
    EXPECT_EQ(build->text(), u"Re-export"_s);
    EXPECT_TRUE(lastBodyTo(u"POST /research/report"_s).value(u"deliver"_s).toBool());

    // Standing open with its result, the sheet asks for no layout of its own: one that laid itself out again
    // on every layout request asked for the next one each time, and kept the application busy while it stood.
    ASSERT_TRUE(layoutsSettled());
    struct LayoutRequests : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    sheet->installEventFilter(&requests);
    QTest::qWait(300); // a window in which nothing may happen
    sheet->removeEventFilter(&requests);
    EXPECT_LT(requests.count, 3) << "layout requests while the sheet stood open";

    // Without delivery: the reply carries none, so no delivery line.
    sheet->findChild<QCheckBox *>(u"dossier.deliverToggle"_s)->setChecked(false);
    build->click();
    ASSERT_TRUE(test::eventually([&] { return countOf(u"POST /research/report"_s) == 2 && !p.pageState().exportBusy; }));
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    EXPECT_FALSE(lastBodyTo(u"POST /research/report"_s).value(u"deliver"_s).toBool());
    EXPECT_EQ(inSheet(u"dossier.exportDelivery"_s), QString());

    // A failed delivery sent with the flag stays visible when the toggle is turned off afterwards.
    script({{"POST /research/report",
             reply(QJsonObject{{"ok", true}, {"path", "reports/INFY-r2.pdf"},
                               {"delivery", QJsonObject{{"ok", false}, {"delivered", false}}}})}});
    sheet->findChild<QCheckBox *>(u"dossier.deliverToggle"_s)->setChecked(true);
    build->click();
    ASSERT_TRUE(test::eventually([&] { return inSheet(u"dossier.exportDelivery"_s) == u"Delivery failed: unknown"_s; }));
    sheet->findChild<QCheckBox *>(u"dossier.deliverToggle"_s)->setChecked(false);
    QTest::qWait(50); // a window in which turning the toggle off may not hide the failure
    EXPECT_EQ(inSheet(u"dossier.exportDelivery"_s), u"Delivery failed: unknown"_s);

    // A build that fails on the way says so inside the sheet.
    script({{"POST /research/report", fault(500, u"PDF renderer missing"_s)}});
    build->click();
    ASSERT_TRUE(test::eventually([&] { return !inSheet(u"dossier.exportError"_s).isEmpty(); }));
    EXPECT_TRUE(inSheet(u"dossier.exportError"_s).contains(u"PDF renderer missing"_s))
        << inSheet(u"dossier.exportError"_s).toStdString();
    EXPECT_EQ(inSheet(u"dossier.exportPath"_s), QString());
    EXPECT_EQ(build->text(), u"Build PDF"_s);

    // A refusal shows the core's detail.
    script({{"POST /research/report", reply(QJsonObject{{"ok", false}, {"error_code", "no_findings"}})}});
    build->click();
    ASSERT_TRUE(test::eventually([&] { return inSheet(u"dossier.exportFailure"_s) == u"no_findings"_s; }));
}

// Closed by Close or by Escape, the export sheet leaves the application's windows (a screen reader would list it as
// an empty one); opened again it is there.
TEST_F(DossierActions, AClosedExportSheetLeavesTheAccessibleWindows)
{
    ASSERT_TRUE(startDemoCore());
    openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    const QString title = u"Export INFY"_s;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        click(u"dossier.export"_s);
        auto *sheet = page->findChild<ExportSheet *>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(test::eventually([&] { return sheet->isVisible(); }));
        EXPECT_TRUE(accessibleWindows().contains(title)) << accessibleWindows().join(u'|').toStdString();
        if (escape)
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            sheet->findChild<QPushButton *>(u"dossier.exportClose"_s)->click();
        ASSERT_TRUE(test::eventually([&] { return !sheet->isVisible(); }));
        EXPECT_TRUE(test::eventually([&] { return !accessibleWindows().contains(title); }))
            << accessibleWindows().join(u'|').toStdString();
    }
}

TEST_F(DossierActions, FailedLoadShowsItsErrorWithRetry)
{
    ASSERT_TRUE(startDemoCore());
    script({{"GET /research/state", fault(500, u"dossier store offline"_s)}});
    DossierDetailView &p = openPage(u"TCS"_s);
    ASSERT_TRUE(waitShown(u"dossier.loadError"_s));
    EXPECT_TRUE(shownText(u"dossier.loadErrorText"_s).contains(u"dossier store offline"_s))
        << shownText(u"dossier.loadErrorText"_s).toStdString();
    EXPECT_EQ(shown(u"dossier.loading"_s), nullptr);
    state->setLastError(std::nullopt); // a good poll clears the banner; the page keeps its own error
    QTest::qWait(100); // a window in which the page may not drop its own error
    EXPECT_NE(shown(u"dossier.loadError"_s), nullptr);

    script({});
    click(u"dossier.loadRetry"_s);
    ASSERT_TRUE(waitShown(u"dossier.content"_s));
    EXPECT_EQ(shown(u"dossier.loadError"_s), nullptr);
    EXPECT_EQ(p.detail()->dossier->subject, u"TCS"_s);
}

TEST_F(DossierActions, WithoutACoreThePageWaitsAndLoadsOnceItIsReady)
{
    makeState();
    DossierDetailView &p = openPage(u"TCS"_s);
    ASSERT_TRUE(waitShown(u"dossier.loadError"_s));
    ASSERT_TRUE(startDemoCore());
    ASSERT_TRUE(waitShown(u"dossier.content"_s));
    EXPECT_NE(p.detail(), nullptr);
    // The valuation fetch that found no core ran once it was ready.
    ASSERT_TRUE(waitShown(u"dossier.screen.dcf"_s));
}

TEST_F(DossierActions, FailedValuationFetchSaysSoWithRetry)
{
    ASSERT_TRUE(startDemoCore());
    script({{"GET /research/valuation", fault(500, u"screens unavailable"_s)}});
    openPage(u"TCS"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.valuationError"_s));
    EXPECT_TRUE(shownText(u"dossier.valuationError"_s).contains(u"screens unavailable"_s));
    script({});
    click(u"dossier.valuationRetry"_s);
    ASSERT_TRUE(waitShown(u"dossier.screen.pe_ratio"_s));
    EXPECT_EQ(shown(u"dossier.valuationError"_s), nullptr);
}

// Retry pressed from the keyboard and failing again: the kit's mark in the card keeps the focus where Retry stood
// while it fetches, read as Retry, and hands it to the new Retry, and the page stays where it was throughout.
TEST_F(DossierActions, ValuationRetryFromTheKeyboardKeepsTheFocusThroughAnotherFailure)
{
    ASSERT_TRUE(startDemoCore());
    script({{"GET /research/valuation", fault(500, u"screens unavailable"_s)}});
    DossierDetailView &p = openPage(u"TCS"_s, QSize(820, 420));
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.valuationRetry"_s));
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, quorvanta::test::kHungAfterMs));
    QWidget *retry = shown(u"dossier.valuationRetry"_s);
    QScrollArea *area = nullptr;
    for (QWidget *w = retry->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(area, nullptr);
    // The page scrolled so that Retry stands near the top of the view.
    area->verticalScrollBar()->setValue(retry->mapTo(area->widget(), QPoint()).y() - retry->height());
    retry->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::layoutsSettled());
    const int scroll = area->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);

    // The second answer waits at the core until the card has shown that it fetches.
    script({{"GET /research/valuation", held(fault(500, u"still unavailable"_s), u"valuation-again"_s)}});
    QTest::keyClick(retry, Qt::Key_Space);
    ASSERT_TRUE(waitShown(u"dossier.valuationFetching"_s));
    QWidget *card = shown(u"dossier.valuation"_s);
    QWidget *mark = FocusPlace::holder();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), mark) << "the mark holds the place of Retry";
    EXPECT_TRUE(card->isAncestorOf(mark));
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(mark)->text(QAccessible::Name), u"Retry the core valuation"_s);
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(area->verticalScrollBar()->value(), scroll);

    release(u"valuation-again"_s);
    ASSERT_TRUE(test::eventually([&] { return shownText(u"dossier.valuationError"_s).contains(u"still unavailable"_s); }));
    QWidget *again = shown(u"dossier.valuationRetry"_s);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), again) << "the new Retry has the focus";
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(area->verticalScrollBar()->value(), scroll);
}

TEST_F(DossierActions, SubjectChangeDropsTheOldSubjectsStateAndLateReplies)
{
    ASSERT_TRUE(startDemoCore());
    // The first valuation fetch (INFY's) answers late with blocks that are INFY's alone.
    script({{"GET /research/valuation",
             sequence({QJsonObject{{"delay", 1.0},
                                   {"json", QJsonObject{{"ok", true},
                                                        {"screens", QJsonObject{{"only_infy", QJsonObject{{"value", 1}}}}}}}},
                       QJsonObject()})}});
    DossierDetailView &p = openPage(u"INFY"_s);
    ASSERT_TRUE(waitLoaded());
    p.setExpandedStage(u"moat"_s);
    p.setDeliverViaTelegram(true);
    p.setSubject(u"TCS"_s);
    EXPECT_FALSE(p.pageState().expandedStage);
    EXPECT_FALSE(p.pageState().deliverViaTelegram);
    // INFY's valuation goes with it. TCS's own may be in already: a call on a kept-alive connection reads right
    // after it writes, and takes an answer the core was quick to give there and then.
    if (const auto &reply = p.pageState().valuation.reply) {
        EXPECT_EQ(reply->subject, u"TCS"_s);
        EXPECT_FALSE(reply->screens.contains(u"only_infy"_s));
    }
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.screen.pe_ratio"_s));
    ASSERT_TRUE(controlCalls.awaitIdle(u"/research/valuation"_s)) << "INFY's late valuation never came";
    EXPECT_EQ(shown(u"dossier.screen.only_infy"_s), nullptr);
    EXPECT_EQ(p.detail()->dossier->subject, u"TCS"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"dossier.title"_s)->text(), u"TCS"_s);
}

TEST_F(DossierActions, TheRunsFinalAuditReplacesTheOneThePageRan)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"RELIANCE"_s);
    ASSERT_TRUE(waitLoaded());
    p.startAudit();
    ASSERT_TRUE(test::eventually([&] { return p.pageState().audit.has_value() && !p.pageState().auditing; }));
    const double first = p.pageState().audit->created_ts.value_or(0);
    // The audit's calls have come back before the run begins.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    p.startRun();
    ASSERT_TRUE(test::eventually([&] { return p.detail() && p.detail()->dossier->status == u"closed"_s
                                             && !state->research().researchRunSubject; }));
    ASSERT_TRUE(p.shownAudit());
    EXPECT_GT(p.shownAudit()->created_ts.value_or(0), first);
}

} // namespace
} // namespace quorvanta::test
