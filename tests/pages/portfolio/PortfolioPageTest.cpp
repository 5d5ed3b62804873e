// The portfolio page against the fake core as a real child: its states, tabs, a poll that changes one price,
// the CSV import's success and failure, the price chart from a holding and an index (late replies, live tail,
// error and empty views), work that outlives its view, and pictures of each in light and dark.

#include "pages/PageTestSupport.h"
#include "support/Eventually.h"
#include "support/EventWatch.h"
#include "support/KeyboardWalk.h"
#include "support/PaintCounter.h"
#include "support/PoolGate.h"
#include "support/TextFit.h"
#include "support/Settle.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleWindows.h"
#include "support/TestPaths.h"
#include "state/StateFixture.h"
#include "../../app/FakeAppearanceSource.h"

#include <app/kit/AppStyle.h>
#include <app/kit/HeadingRole.h>
#include <app/kit/HoverFillButton.h>
#include <app/kit/RuledSection.h>
#include <state/UiScale.h>
#include <app/kit/ClassEmptyView.h>
#include <app/kit/EmptySurface.h>
#include <app/kit/OverviewErrorView.h>
#include <app/kit/OverviewSkeleton.h>
#include <app/kit/PageShell.h>
#include <pages/portfolio/ActivityView.h>
#include <pages/portfolio/AssetClassToggle.h>
#include <pages/portfolio/HoldingsModel.h>
#include <pages/portfolio/HoldingsTable.h>
#include <pages/portfolio/ImportSheet.h>
#include <pages/portfolio/IndexTape.h>
#include <pages/portfolio/PortfolioSections.h>
#include <pages/portfolio/PortfolioView.h>
#include <pages/portfolio/PriceChartSheet.h>
#include <accounts/KiteLogin.h>
#include <app/kit/TickClock.h>
#include <pages/portfolio/PricePlot.h>
#include <app/kit/ActionButton.h>
#include <control/BridgeClient.h>
#include <app/kit/IndiaTime.h>
#include <app/kit/SymbolView.h>
#include <app/kit/ThemedWidgets.h>
#include <app/kit/DayChangeBadge.h>
#include <app/kit/PnlText.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QGridLayout>
#include <QJsonDocument>
#include <QThreadPool>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>

#include <map>
#include <set>

#include <tuple>

namespace quorvanta::test {

namespace {

// A weekday morning in India, inside the session.
QDateTime marketMorning()
{
    return QDateTime(QDate(2026, 12, 14), QTime(10, 30), IndiaTime::istTimeZone());
}

QJsonObject holdingJson(qint64 id, const QString &symbol, double price, const QString &assetClass = QStringLiteral("equity"),
                        double asOf = 0)
{
    QJsonObject h{{"id", id},
                  {"symbol", symbol},
                  {"exchange", "NSE"},
                  {"venue", "kite"},
                  {"qty", 10},
                  {"avg_cost", price * 0.9},
                  {"currency", "INR"},
                  {"asset_class", assetClass},
                  {"chart_provider", "kite"},
                  {"price", price},
                  {"price_currency", "INR"},
                  {"market_value", price * 10},
                  {"has_cost_basis", true},
                  {"cost", price * 9},
                  {"gain", price},
                  {"gain_pct", 11.1},
                  {"day_change_pct", 0.5},
                  {"sparkline", QJsonArray{price * 0.99, price}},
                  {"spark_span", "tape"},
                  {"price_source", "live"}};
    if (asOf > 0)
        h.insert(QStringLiteral("price_as_of"), asOf);
    return h;
}

QJsonObject overviewJson(const QJsonArray &holdings, const QJsonArray &indices = {})
{
    return QJsonObject{{"ok", true}, {"as_of", 1765526000.0}, {"count", holdings.size()}, {"holdings", holdings},
                       {"indices", indices}};
}

QJsonObject indexJson(const QString &spec, const QString &label, double price)
{
    return QJsonObject{{"spec", spec},       {"label", label},        {"currency", "INR"},
                       {"price", price},     {"prev_close", price - 10}, {"day_change_pct", 0.4},
                       {"as_of", 1765526000.0}, {"sparkline", QJsonArray{price - 12, price - 5, price}}};
}

QJsonArray fourHoldings(double infyPrice = 1595.0)
{
    return QJsonArray{holdingJson(11, "INFY", infyPrice), holdingJson(12, "TCS", 4100), holdingJson(13, "HDFCBANK", 1688),
                      holdingJson(14, "CASH-INR", 1, "cash")};
}

QJsonObject chartJson(const QString &interval, double firstTs, int count, double base, bool benchmark = true)
{
    QJsonArray points;
    for (int i = 0; i < count; ++i)
        points.append(QJsonObject{{"ts", firstTs + i * 300.0}, {"close", base + i}});
    QJsonObject chart{{"ok", true},      {"provider", "kite"}, {"ticker", "NSE:INFY"}, {"currency", "INR"},
                      {"points", points}, {"as_of", firstTs},  {"interval", interval}};
    if (benchmark)
        chart.insert(QStringLiteral("benchmark"),
                     QJsonObject{{"label", "Nifty 50"}, {"provider", "kite"}, {"points", QJsonArray{}}});
    return chart;
}

} // namespace

class PortfolioPage : public StateFixture
{
protected:
    ManualClock pageClock{marketMorning()};
    PageShell *shell = nullptr;
    PortfolioView *view = nullptr;
    std::unique_ptr<QWidget> host;
    std::chrono::milliseconds chartPause{150}; // the chart's live tail's pause on the pages showPage makes

    void TearDown() override
    {
        secrets->releaseCalls();
        host.reset();
        // The page's loops wake on its destruction and end once their calls in flight have come back (a test that
        // leaves a call hanging on purpose is not held up past the limit).
        (void)controlCalls.awaitQuiet();
        StateFixture::TearDown();
    }

    // The page on its own, polling every `pollMs`; `beforePage` runs once the state is up.
    void openPage(int pollMs = 60000, const std::function<void()> &beforePage = {})
    {
        // The themed standard controls, as the application shows them, in both appearances.
        AppStyle::install();
        makeState();
        ASSERT_TRUE(handCoreClient());
        scriptDefaults();
        if (beforePage)
            beforePage();
        showPage(pollMs);
    }

    // The page over the state as it stands (with or without a core), polling every `pollMs`.
    void showPage(int pollMs)
    {
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        shell = new PageShell(QStringLiteral("Portfolio"), std::nullopt, QString(), 1840, host.get());
        PortfolioViewOptions options;
        options.clock = &pageClock;
        options.overviewInterval = [pollMs](const QDateTime &) { return std::chrono::milliseconds(pollMs); };
        options.chartInterval = [pause = chartPause](const QDateTime &) { return pause; };
        options.defaults = defaults.get();
        view = new PortfolioView(*state, shell, options);
        shell->setContent(view);
        layout->addWidget(shell);
        host->resize(820, 680);
        host->show();
    }

    // A fresh page over the same state, at `size` and the current zoom.
    void rebuildPage(QSize size)
    {
        host.reset();
        // The old page's loops end once its calls in flight have come back.
        (void)controlCalls.awaitQuiet();
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        shell = new PageShell(QStringLiteral("Portfolio"), std::nullopt, QString(), 1840, host.get());
        PortfolioViewOptions options;
        options.clock = &pageClock;
        options.overviewInterval = [](const QDateTime &) { return std::chrono::milliseconds(60000); };
        options.chartInterval = [](const QDateTime &) { return std::chrono::milliseconds(60000); };
        options.defaults = defaults.get();
        view = new PortfolioView(*state, shell, options);
        shell->setContent(view);
        layout->addWidget(shell);
        host->resize(size);
        host->show();
        QApplication::processEvents();
    }

    QJsonObject scripted;
    void scriptDefaults()
    {
        scripted = QJsonObject{{"GET /portfolio/overview", reply(overviewJson(fourHoldings(), QJsonArray{indexJson("NSE:NIFTY 50", "Nifty 50", 25910)}))}};
        script(scripted);
    }
    void scriptRoute(const QString &key, const QJsonObject &value)
    {
        scripted.insert(key, value);
        script(scripted);
    }

    bool waitForKind(PortfolioRules::TabContent kind, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return view->contentKind() == kind; }, ms);
    }

    // The page open on its holdings and the first holding's chart showing an hour of twelve 5-minute points with
    // their benchmark.
    PriceChartSheet *openHourChart()
    {
        const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
        openPage();
        if (!waitForKind(PortfolioRules::TabContent::equities))
            return nullptr;
        scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 12, 1590)));
        view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
        PriceChartSheet *sheet = view->chartSheet();
        return QTest::qWaitFor([&] { return sheet->area() == PriceChartSheet::Area::plot; }, 5000) ? sheet : nullptr;
    }

    void shot(QWidget &widget, const QString &name)
    {
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        quorvanta::test::settle();
        EXPECT_TRUE(widget.grab().save(out + QStringLiteral("/portfolio-") + name + QStringLiteral(".png"))) << name.toStdString();
    }
};

TEST_F(PortfolioPage, LoadsIntoTheEquitiesTabWithHeaderTableAndTape)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable()->model()->rowCount() == 3; }));
    EXPECT_EQ(view->toggle()->segmentText(AssetClassTab::equities), QStringLiteral("Equities 3"));
    EXPECT_EQ(view->toggle()->segmentText(AssetClassTab::cash), QStringLiteral("Cash 1"));
    EXPECT_EQ(view->toggle()->segmentText(AssetClassTab::activity), QStringLiteral("Activity"));
    EXPECT_EQ(view->holdingsTable()->countLabel()->text(), QStringLiteral("3 holdings"));
    EXPECT_EQ(view->overviewHeader()->holdingsValue()->text(), QStringLiteral("3"));
    EXPECT_EQ(view->overviewHeader()->valuedValue()->text(), QStringLiteral("3/3"));
    EXPECT_EQ(view->indexTape()->cards().size(), 1);
    EXPECT_TRUE(view->statusLabel()->text().startsWith(QStringLiteral("Live \u00B7 ")));
    auto *subtitle = shell->findChild<QLabel *>(QStringLiteral("pageSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->text(), QStringLiteral("4 holdings \u00B7 kite"));
    EXPECT_FALSE(view->kiteButton()->isVisible()) << "no broker keys, no button";
}

// The header asks the keyring which broker fields it holds. A keyring that answers late (its unlock prompt still
// open) is waited for off the UI thread: the page paints meanwhile, and the login button comes with the answer.
TEST_F(PortfolioPage, KiteButtonWaitsForALateKeyringWhileThePagePaints)
{
    const QString service = QString::fromLatin1(KeychainVault::service);
    openPage(60000, [&] {
        // Stored by another program since the state read them: the vault's cache has no answer.
        for (const char *field : {"api_key", "api_secret", "access_token"})
            (void)state->vault().remove(KeychainVault::kiteAccount(QString::fromLatin1(field)));
        secrets->put(service, KeychainVault::kiteAccount(QStringLiteral("api_key")), "kite-key-1");
        secrets->put(service, KeychainVault::kiteAccount(QStringLiteral("api_secret")), "kite-secret-1");
        secrets->holdCalls(std::chrono::seconds(20));
    });
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the keyring was asked on the UI thread";
    PaintCounter counter;
    view->installEventFilter(&counter);
    view->update();
    EXPECT_TRUE(test::eventually([&] { return counter.paints > 0; })) << "the page stopped painting";
    EXPECT_FALSE(view->kiteButton()->isVisible()) << "no answer yet";

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return view->kiteButton()->isVisible(); }));
    EXPECT_TRUE(view->kiteButton()->isEnabled());
    view->removeEventFilter(&counter);
}

TEST_F(PortfolioPage, SkeletonWhileTheFirstLoadRunsThenErrorWithRetry)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    // The first answer is kept at the core until the skeleton has been seen.
    const QString firstAnswer = QStringLiteral("first-overview");
    script({{"GET /portfolio/overview", sequence(QJsonArray{held(status(500), firstAnswer), fault(500, "overview exploded")})}});
    // No poll of the page's own runs meanwhile: a refresh asked while one is on its way is dropped, and a failed
    // poll shows nothing.
    showPage(600000);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::skeleton));
    EXPECT_TRUE(qobject_cast<OverviewSkeleton *>(view->tabContent()));
    EXPECT_FALSE(view->refreshButton()->isEnabled()) << "busy";
    release(firstAnswer);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::error));
    auto *error = qobject_cast<OverviewErrorView *>(view->tabContent());
    ASSERT_TRUE(error);
    shot(*host, QStringLiteral("error"));
    {
        // The panel's parts stay together in the tall tab area: the spare height goes around them, not between
        // them nor into the failure text, which is short and stays on one line.
        QLabel *title = error->findChild<QLabel *>(QStringLiteral("overviewError.title"));
        QLabel *message = error->messageLabel();
        ASSERT_TRUE(title && message);
        const auto top = [](QWidget *w) { return w->mapTo(w->window(), QPoint()).y(); };
        const auto bottom = [&](QWidget *w) { return top(w) + w->height(); };
        EXPECT_GT(error->height(), 2 * error->sizeHint().height()) << "the panel has spare height to place";
        EXPECT_LE(top(message) - bottom(title), 24);
        EXPECT_LE(top(error->retryButton()) - bottom(message), 24);
        EXPECT_EQ(message->height(), message->heightForWidth(10000)) << "one line";
    }

    script({{"GET /portfolio/overview", reply(overviewJson(fourHoldings()))}});
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));

    // Once an overview is held, a failed refresh leaves it on screen.
    script({{"GET /portfolio/overview", fault(500, "later failure")}});
    ASSERT_TRUE(test::eventually([&] { return view->refreshButton()->isEnabled(); })) << "the load never ended";
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return state->portfolio().overviewError.has_value(); }));
    EXPECT_EQ(view->contentKind(), PortfolioRules::TabContent::equities);
}

// Retry pressed from the keyboard and failing again: the focus stays in the page while the overview loads, and
// the new Retry has it once the load fails again.
TEST_F(PortfolioPage, RetryFromTheKeyboardKeepsTheFocusThroughAnotherFailure)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    script({{"GET /portfolio/overview", fault(500, "overview exploded")}});
    showPage(600000);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::error));
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), quorvanta::test::kHungAfterMs));
    auto *error = qobject_cast<OverviewErrorView *>(view->tabContent());
    ASSERT_TRUE(error);
    error->retryButton()->setFocus(Qt::TabFocusReason);

    // The second answer waits at the core until the page has shown that it loads.
    script({{"GET /portfolio/overview", held(fault(500, "still exploded"), QStringLiteral("overview-again"))}});
    QTest::keyClick(error->retryButton(), Qt::Key_Space);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::skeleton));
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && view->isAncestorOf(focus)) << "the focus left the page";
    release(QStringLiteral("overview-again"));
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::error));
    auto *again = qobject_cast<OverviewErrorView *>(view->tabContent());
    ASSERT_TRUE(again);
    EXPECT_EQ(QApplication::focusWidget(), again->retryButton());
}

// The window opens on the page it showed last, before the core has started. The page keeps its skeleton while the
// core starts ("No holdings yet" would say the holdings are gone) and asks for the overview as soon as the core
// runs, not a poll period later; the same when the core comes back after a restart with nothing shown yet.
TEST_F(PortfolioPage, OpenedBeforeTheCoreRunsItLoadsOnceTheCoreIsReady)
{
    using TC = PortfolioRules::TabContent;
    AppStyle::install();
    makeState();
    showPage(600000); // a pause far longer than any wait below
    std::set<TC> shown{view->contentKind()};
    QObject::connect(state.get(), &AppState::changed, view, [&] { shown.insert(view->contentKind()); });
    EXPECT_EQ(view->contentKind(), TC::skeleton);
    EXPECT_TRUE(qobject_cast<OverviewSkeleton *>(view->tabContent()));

    scriptDefaults();
    ASSERT_TRUE(connect()); // the application's way: the state starts the core and hears it is ready
    ASSERT_TRUE(waitForKind(TC::equities, 20000)) << "the overview waited for the page's next poll";
    EXPECT_EQ(view->holdingsTable()->model()->rowCount(), 3);
    EXPECT_EQ(view->indexTape()->cards().size(), 1);
    EXPECT_EQ(countOf(QStringLiteral("GET /portfolio/overview")), 1);
    EXPECT_FALSE(shown.contains(TC::noHoldings));
    EXPECT_FALSE(shown.contains(TC::error));
}

// A page that opened before the core and whose first answer fails says so, with a retry, rather than loading on.
TEST_F(PortfolioPage, OpenedBeforeTheCoreItShowsTheFirstAnswersFailure)
{
    AppStyle::install();
    makeState();
    showPage(600000);
    script({{"GET /portfolio/overview", fault(500, "overview exploded")}});
    ASSERT_TRUE(connect());
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::error, 20000));
    EXPECT_TRUE(qobject_cast<OverviewErrorView *>(view->tabContent()));
}

// The page opened before the core, which then never comes up: the supervisor gives up. The skeleton stays while the
// core is still being tried, then gives way to the error and its retry (neither loading on nor "No holdings yet"),
// and once the user restarts the core the holdings arrive.
TEST_F(PortfolioPage, OpenedBeforeACoreThatNeverComesUpItShowsTheErrorAndLoadsOnceACoreRuns)
{
    using TC = PortfolioRules::TabContent;
    AppStyle::install();
    makeState();
    showPage(600000);
    std::set<TC> shown{view->contentKind()};
    bool errorBeforeGivingUp = false;
    QObject::connect(state.get(), &AppState::changed, view, [&] {
        shown.insert(view->contentKind());
        errorBeforeGivingUp = errorBeforeGivingUp
                              || (view->contentKind() == TC::error && state->conn().connection != AppState::Conn::exhausted);
    });

    ASSERT_TRUE(startCoreThatGivesUp());
    EXPECT_EQ(view->contentKind(), TC::error);
    auto *error = qobject_cast<OverviewErrorView *>(view->tabContent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->messageLabel()->text(), QStringLiteral("The local core is not running."));
    EXPECT_FALSE(errorBeforeGivingUp) << "the error came while the core was still being started";
    EXPECT_FALSE(shown.contains(TC::noHoldings));
    error->retryButton()->click(); // nothing to ask: the error stays
    EXPECT_EQ(view->contentKind(), TC::error);

    scriptDefaults();
    ASSERT_TRUE(restartCore());
    ASSERT_TRUE(waitForKind(TC::equities, 20000)) << "the overview waited for the page's next poll";
    EXPECT_EQ(view->holdingsTable()->model()->rowCount(), 3);
    EXPECT_FALSE(shown.contains(TC::noHoldings));
}

TEST_F(PortfolioPage, AnEmptyOverviewSaysNoHoldingsAndEmptyTabsSaySo)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    ASSERT_TRUE(test::eventually([&] { return view->refreshButton()->isEnabled(); }));
    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(QJsonObject{{"ok", true}, {"count", 0}, {"holdings", QJsonArray{}}}));
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::noHoldings));
    auto *surface = qobject_cast<EmptySurface *>(view->tabContent());
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->titleLabel()->text(), QStringLiteral("No holdings yet"));
    EXPECT_FALSE(view->statusRow()->isVisible());

    // Equities only: the Cash tab is empty.
    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(QJsonArray{holdingJson(1, "INFY", 10)})));
    ASSERT_TRUE(test::eventually([&] { return view->refreshButton()->isEnabled(); }));
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    QTest::mouseClick(view->toggle()->segment(AssetClassTab::cash), Qt::LeftButton);
    ASSERT_EQ(view->contentKind(), PortfolioRules::TabContent::classEmpty);
    auto *empty = qobject_cast<ClassEmptyView *>(view->tabContent());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No cash balances"));
}

TEST_F(PortfolioPage, TabsShowCashBalancesAndTheActivityTimeline)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    shot(*host, QStringLiteral("equities-opening-light")); // as the page opens, motion on
    QTest::mouseClick(view->toggle()->segment(AssetClassTab::cash), Qt::LeftButton);
    ASSERT_EQ(view->contentKind(), PortfolioRules::TabContent::cash);
    ASSERT_TRUE(view->cashRows());
    EXPECT_EQ(view->cashRows()->rowTexts().size(), 1);
    EXPECT_TRUE(view->cashRows()->rowTexts().first().startsWith(QStringLiteral("INR ")));
    shot(*host, QStringLiteral("cash-light"));

    QTest::mouseClick(view->toggle()->segment(AssetClassTab::activity), Qt::LeftButton);
    ASSERT_EQ(view->contentKind(), PortfolioRules::TabContent::activity);
    auto *activity = qobject_cast<ActivityView *>(view->tabContent());
    ASSERT_TRUE(activity);
    ASSERT_TRUE(test::eventually([&] { return !activity->isLoading() && activity->transactions().size() == 2; }));
    EXPECT_EQ(lastQueryTo(QStringLiteral("/portfolio/activity")).value(QStringLiteral("limit")).toString(), QStringLiteral("100"));
    EXPECT_FALSE(lastQueryTo(QStringLiteral("/portfolio/activity")).contains(QStringLiteral("offset")) &&
                 lastQueryTo(QStringLiteral("/portfolio/activity")).value(QStringLiteral("offset")).toString() != QStringLiteral("0"));
    EXPECT_EQ(activity->findChildren<QWidget *>(QStringLiteral("activity.row")).size(), 2);
    EXPECT_TRUE(view->statusRow()->isVisible()) << "the status line shows on every tab";
    shot(*host, QStringLiteral("activity-light"));
}

// Each trade's age ("5m ago") turns on the page's clock while the Activity tab shows: at the whole minute, hour or
// day it passes, with no reload, and the page wakes for nothing in between.
TEST_F(PortfolioPage, ATradesAgeTurnsOnThePageClockWhileTheActivityShows)
{
    const QDateTime young = pageClock.now().addSecs(-50);
    const QDateTime old = pageClock.now().addSecs(-2 * 3600 - 30);
    openPage(600000, [&] {
        // The prices as old as the young trade, so their footer turns at no other moment than the trades' ages.
        QJsonObject overview = overviewJson(fourHoldings());
        overview.insert(QStringLiteral("as_of"), double(young.toSecsSinceEpoch()));
        scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overview));
        QJsonObject activity = wireFixture(QStringLiteral("portfolio.activity"));
        QJsonArray trades = activity.value(QStringLiteral("transactions")).toArray();
        QJsonObject first = trades[0].toObject(), second = trades[1].toObject();
        first.insert(QStringLiteral("executed_ts"), double(young.toSecsSinceEpoch()));
        second.insert(QStringLiteral("executed_ts"), double(old.toSecsSinceEpoch()));
        activity.insert(QStringLiteral("transactions"), QJsonArray{first, second});
        scriptRoute(QStringLiteral("GET /portfolio/activity"), reply(activity));
    });
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    QTest::mouseClick(view->toggle()->segment(AssetClassTab::activity), Qt::LeftButton);
    auto *activity = qobject_cast<ActivityView *>(view->tabContent());
    ASSERT_TRUE(activity);
    ASSERT_TRUE(test::eventually([&] { return !activity->isLoading() && activity->transactions().size() == 2; }));
    const auto ages = [&] {
        QStringList out;
        for (QLabel *age : activity->findChildren<QLabel *>(QStringLiteral("activity.age")))
            out << (age->isVisibleTo(activity) ? age->text() : QStringLiteral("hidden"));
        return out.join(u'|');
    };
    ASSERT_TRUE(test::eventually([&] { return ages() == QStringLiteral("just now|2h ago"); })) << ages().toStdString();
    EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), young.addSecs(60));
    const struct
    {
        QDateTime at;
        const char *reads;
        QDateTime nextWake;
    } steps[] = {
        {young.addSecs(59), "just now|2h ago", young.addSecs(60)},
        {young.addSecs(60), "1m ago|2h ago", young.addSecs(120)},
        {young.addSecs(3599), "59m ago|2h ago", young.addSecs(3600)},
        {young.addSecs(3600), "1h ago|2h ago", old.addSecs(3 * 3600)},
        {old.addSecs(3 * 3600), "1h ago|3h ago", young.addSecs(2 * 3600)},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.at.toString(Qt::ISODate).toStdString());
        pageClock.setNow(step.at);
        view->ticks()->catchUp();
        EXPECT_EQ(ages(), QString::fromLatin1(step.reads));
        EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), step.nextWake);
    }
}

// The core dies while the activity shows and comes back with a trade more: the list is read from that core at once.
TEST_F(PortfolioPage, ActivityIsReadAgainFromACoreThatCameBack)
{
    makeState();
    ASSERT_TRUE(connect()); // the state's own supervisor, whose restart reaches the view as in the application
    ActivityView activity(*state, clock);
    activity.resize(800, 600);
    activity.show();
    ASSERT_TRUE(test::eventually([&] { return !activity.isLoading() && activity.transactions().size() == 2; }));

    QJsonObject more = wireFixture(QStringLiteral("portfolio.activity"));
    QJsonArray trades = more.value(QStringLiteral("transactions")).toArray();
    QJsonObject trade = trades.first().toObject();
    trade.insert(QStringLiteral("id"), 903);
    trade.insert(QStringLiteral("external_id"), QStringLiteral("240612000123458"));
    trade.insert(QStringLiteral("symbol"), QStringLiteral("TCS"));
    trades.append(trade);
    more.insert(QStringLiteral("transactions"), trades);
    more.insert(QStringLiteral("count"), trades.size());
    script({{"GET /portfolio/activity", reply(more)}});

    const BridgeClient first = *state->client();
    ASSERT_TRUE(killCore());
    ASSERT_TRUE(waitForAnotherCore(first)) << "the core never came back";
    ASSERT_TRUE(test::eventually([&] { return activity.transactions().size() == 3; }))
        << "the view still shows the " << activity.transactions().size() << " trades of the core that went";
    EXPECT_FALSE(activity.loadError().has_value());
}

TEST_F(PortfolioPage, APollThatChangesOnePriceUpdatesOneRowInPlace)
{
    openPage(/*pollMs=*/100);
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 3; }));
    HoldingsTable *table = view->holdingsTable();
    HoldingsModel *model = table->model();
    // The user selects TCS; the selection must survive the poll.
    table->view()->selectRow(model->rowOf(12));
    const QPersistentModelIndex tcs(model->index(model->rowOf(12), 0));
    const QPersistentModelIndex hdfc(model->index(model->rowOf(13), 0));
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    const auto overviewLoads = watch(AppState::Field::overviewInFlight); // each load raises it and lowers it

    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(fourHoldings(1612.5))));
    ASSERT_TRUE(test::eventually([&] { return model->holdingAt(model->rowOf(11)).price == 1612.5; }));
    // Three more polls with the same bytes, answered.
    overviewLoads->count = 0;
    ASSERT_TRUE(test::eventually([&] { return overviewLoads->count >= 7 && !state->portfolio().overviewInFlight; }))
        << overviewLoads->count;
    ASSERT_EQ(changed.count(), 1) << "one row, once: equal replies are not applied again";
    const QModelIndex topLeft = changed.first().at(0).value<QModelIndex>();
    const QModelIndex bottomRight = changed.first().at(1).value<QModelIndex>();
    EXPECT_EQ(topLeft.row(), model->rowOf(11));
    EXPECT_EQ(bottomRight.row(), model->rowOf(11));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(tcs.isValid());
    EXPECT_EQ(tcs.row(), model->rowOf(12));
    EXPECT_TRUE(hdfc.isValid());
    const QModelIndexList selected = table->view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(model->holdingAt(selected.first().row()).symbol, QStringLiteral("TCS"));
}

// A polled overview arrives with the page's parts worked out where it was decoded, for the tab shown when it
// was asked for. Across polls of an all-equity portfolio (the rows' changes are taken from there) each row
// follows its own price; a reply that lands after a tab switch shows the tab chosen since, in both directions.
TEST_F(PortfolioPage, PolledOverviewsShowTheirRowsAndTheTabChosenWhileTheyWereAsked)
{
    auto equitiesOnly = [](double infy, double tcs) {
        return QJsonArray{holdingJson(11, "INFY", infy), holdingJson(12, "TCS", tcs), holdingJson(13, "HDFCBANK", 1688)};
    };
    openPage(60000, [&] {
        scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(equitiesOnly(1595, 4100))));
    });
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 3; }));
    HoldingsModel *model = view->holdingsTable()->model();
    auto priceOf = [&](qint64 id) { return model->holdingAt(model->rowOf(id)).price.value_or(0); };
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    const std::pair<double, double> polls[] = {{1600, 4100}, {1600, 4120}, {1590, 4130}};
    for (const auto &[infy, tcs] : polls) {
        changed.clear();
        scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(equitiesOnly(infy, tcs))));
        awaitTask(state->loadPortfolioOverview(true));
        EXPECT_EQ(priceOf(11), infy);
        EXPECT_EQ(priceOf(12), tcs);
        EXPECT_EQ(priceOf(13), 1688);
        for (const QList<QVariant> &signal : std::as_const(changed))
            EXPECT_NE(signal.at(0).value<QModelIndex>().row(), model->rowOf(13)) << "HDFCBANK never moved";
    }

    // Asked on Equities, answered on Cash: the cash balances are the new reply's.
    QJsonArray withCash = equitiesOnly(1590, 4130);
    withCash.append(holdingJson(14, "CASH-INR", 1, "cash"));
    withCash.append(holdingJson(15, "CASH-USD", 1, "cash"));
    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(withCash), 200, 0.4));
    auto toCash = state->loadPortfolioOverview(true);
    QTest::mouseClick(view->toggle()->segment(AssetClassTab::cash), Qt::LeftButton);
    EXPECT_EQ(view->contentKind(), PortfolioRules::TabContent::classEmpty) << "no cash before the reply";
    awaitTask(std::move(toCash));
    ASSERT_EQ(view->contentKind(), PortfolioRules::TabContent::cash);
    EXPECT_EQ(view->cashRows()->rowTexts().size(), 2);

    // Asked on Cash, answered on Equities: the rows are the new reply's.
    QJsonArray moved = equitiesOnly(1601, 4131);
    moved.append(holdingJson(14, "CASH-INR", 1, "cash"));
    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(moved), 200, 0.4));
    auto toEquities = state->loadPortfolioOverview(true);
    QTest::mouseClick(view->toggle()->segment(AssetClassTab::equities), Qt::LeftButton);
    ASSERT_EQ(view->contentKind(), PortfolioRules::TabContent::equities);
    awaitTask(std::move(toEquities));
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(priceOf(11), 1601);
    EXPECT_EQ(priceOf(12), 4131);
    EXPECT_EQ(view->toggle()->segmentText(AssetClassTab::cash), QStringLiteral("Cash 1"));
}

TEST_F(PortfolioPage, ImportSuccessClosesTheSheetAndReloads)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    scriptRoute(QStringLiteral("POST /portfolio/sync"), reply(QJsonObject{{"ok", true}, {"imported", 2}})); // every row taken
    QTest::mouseClick(view->importButton(), Qt::LeftButton);
    ImportSheet *sheet = view->importSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_FALSE(sheet->importButton()->isEnabled()) << "blank text";
    sheet->editor()->setPlainText(QStringLiteral("  \n \n"));
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    const QString csv = QStringLiteral("\nsymbol,exchange,qty,avg_cost,currency\nWIPRO,NSE,10,450,INR\n");
    sheet->editor()->setPlainText(csv);
    ASSERT_TRUE(sheet->importButton()->isEnabled());
    shot(*sheet, QStringLiteral("import-light"));
    const qsizetype overviewsBefore = countOf(QStringLiteral("GET /portfolio/overview"));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST /portfolio/sync")).last()).value(QStringLiteral("csv")).toString(), csv)
        << "sent untrimmed";
    EXPECT_TRUE(test::eventually([&] { return countOf(QStringLiteral("GET /portfolio/overview")) > overviewsBefore; }));
    EXPECT_TRUE(view->csvText().isEmpty());
    view->openImport();
    EXPECT_TRUE(sheet->editor()->toPlainText().isEmpty());
    EXPECT_EQ(sheet->successLabel()->text(), QStringLiteral("Imported 2 holding(s)."));
    EXPECT_TRUE(sheet->successLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->successLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::up));
}

// An import the core took in part stays on screen: the sheet keeps the text and says how many rows were skipped
// and why (the core's warnings) in the warning colour, and the page reloads what the core now holds.
TEST_F(PortfolioPage, APartialImportKeepsTheSheetWithTheSkippedRowsInTheWarningColour)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    scriptRoute(QStringLiteral("POST /portfolio/sync"),
                reply(QJsonObject{{"ok", true},
                                  {"imported", 1},
                                  {"warnings", QJsonArray{"Row 3: quantity or cost is not a number, skipped."}}}));
    QTest::mouseClick(view->importButton(), Qt::LeftButton);
    ImportSheet *sheet = view->importSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    const QString csv = QStringLiteral("symbol,exchange,qty,avg_cost,currency\nWIPRO,NSE,10,450,INR\nTCS,NSE,ten,3400,INR\n");
    sheet->editor()->setPlainText(csv);
    const qsizetype overviewsBefore = countOf(QStringLiteral("GET /portfolio/overview"));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    const QString told =
        QStringLiteral("Imported 1 holding(s). 1 row(s) skipped: Row 3: quantity or cost is not a number, skipped.");
    ASSERT_TRUE(test::eventually([&] { return sheet->successLabel()->text() == told; }))
        << sheet->successLabel()->text().toStdString();
    EXPECT_TRUE(test::eventually([&] { return countOf(QStringLiteral("GET /portfolio/overview")) > overviewsBefore; }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->successLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->successLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::warn));
    EXPECT_EQ(sheet->editor()->toPlainText(), csv) << "kept, for the skipped rows to be mended";
    EXPECT_FALSE(sheet->errorLabel()->isVisibleTo(sheet));
    shot(*sheet, QStringLiteral("import-partial"));
}

// A closed sheet leaves the application's windows, where a screen reader would list it as an empty one; opened
// again it is there with the text it kept.
TEST_F(PortfolioPage, AClosedImportSheetLeavesTheAccessibleWindows)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    EXPECT_FALSE(accessibleWindows().contains(QStringLiteral("Import Holdings")));
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        view->openImport();
        ImportSheet *sheet = view->importSheet();
        ASSERT_TRUE(test::eventually([&] { return sheet->isVisible(); }));
        EXPECT_TRUE(accessibleWindows().contains(QStringLiteral("Import Holdings"))) << accessibleWindows().join(u'|').toStdString();
        if (opening == 0)
            sheet->editor()->setPlainText(QStringLiteral("symbol\nTCS"));
        else
            EXPECT_EQ(sheet->editor()->toPlainText(), QStringLiteral("symbol\nTCS")) << "the text is kept";
        sheet->reject();
        EXPECT_TRUE(test::eventually([&] { return !accessibleWindows().contains(QStringLiteral("Import Holdings")); }))
            << accessibleWindows().join(u'|').toStdString();
    }
}

TEST_F(PortfolioPage, AFailedImportKeepsTheSheetOpenWithTheTextAndItsOwnError)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    // An earlier import succeeded: its message must not pass for the next one's success.
    ASSERT_TRUE(awaitTask(state->importHoldingsCSV(QStringLiteral("symbol\n"), QStringLiteral("manual"))).value_or(false));
    ASSERT_TRUE(state->portfolio().portfolioSyncMessage.has_value());

    struct Case { const char *name; QJsonObject reply; QString error; };
    const Case cases[] = {
        {"refused", reply(QJsonObject{{"ok", false}, {"error", "Row 2: unknown exchange NYSE."}}), QStringLiteral("Row 2: unknown exchange NYSE.")},
        {"refused without a reason", reply(QJsonObject{{"ok", false}}), QStringLiteral("Import failed.")},
        {"transfer", status(500), QString()},
    };
    view->openImport();
    ImportSheet *sheet = view->importSheet();
    const QString csv = QStringLiteral("symbol,exchange,qty\nAAPL,NYSE,1\n");
    for (const Case &c : cases) {
        scriptRoute(QStringLiteral("POST /portfolio/sync"), c.reply);
        sheet->editor()->setPlainText(csv);
        QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
        ASSERT_TRUE(test::eventually([&] { return sheet->errorLabel()->isVisibleTo(sheet); })) << c.name;
        EXPECT_TRUE(sheet->isVisible()) << c.name;
        EXPECT_EQ(sheet->editor()->toPlainText(), csv) << c.name;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(sheet->errorLabel()->text(), c.error) << c.name;
        }
        EXPECT_FALSE(state->portfolio().portfolioSyncMessage.has_value()) << c.name;
    }
    shot(*sheet, QStringLiteral("import-failed"));

    // Started while the core is not ready: nothing is sent and the sheet says why.
    state->setClientForTesting(std::nullopt);
    const qsizetype sent = countOf(QStringLiteral("POST /portfolio/sync"));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->errorLabel()->text().contains(QStringLiteral("isn't running")));
    EXPECT_EQ(countOf(QStringLiteral("POST /portfolio/sync")), sent);
}

TEST_F(PortfolioPage, ChartOpensFromAHoldingAndAnIndexAndFollowsTheLiveQuote)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage(/*pollMs=*/100);
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 12, 1590)));
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 3; }));
    HoldingsTable *table = view->holdingsTable();
    const QModelIndex infy = table->model()->index(table->model()->rowOf(11), HoldingsModel::holding);
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, table->view()->visualRect(infy).center());
    ASSERT_TRUE(test::eventually([&] { return view->chartSheet() != nullptr; }));
    PriceChartSheet *sheet = view->chartSheet();
    EXPECT_EQ(sheet->holding().id, QStringLiteral("h:11"));
    EXPECT_EQ(sheet->badgeTexts(), QStringList({"KITE", "NSE", "EQUITY"}));
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));
    const QJsonObject query = lastQueryTo(QStringLiteral("/market/chart"));
    EXPECT_EQ(query.value(QStringLiteral("range")).toString(), QStringLiteral("1"));
    EXPECT_EQ(query.value(QStringLiteral("benchmark")).toString(), QStringLiteral("1"));

    // The live quote arrives in milliseconds; it is appended in seconds and the readout shows its price.
    const double liveSeconds = t0 + 12 * 300 + 60;
    QJsonArray live = fourHoldings(1701.25);
    QJsonObject infyLive = live[0].toObject();
    infyLive.insert(QStringLiteral("price_as_of"), liveSeconds * 1000);
    live[0] = infyLive;
    scriptRoute(QStringLiteral("GET /portfolio/overview"),
                reply(overviewJson(live, QJsonArray{indexJson("NSE:NIFTY 50", "Nifty 50", 25910)})));
    ASSERT_TRUE(test::eventually([&] { return sheet->plot()->data().points.size() == 13; }));
    EXPECT_DOUBLE_EQ(sheet->plot()->data().points.last().ts, liveSeconds);
    EXPECT_TRUE(sheet->plot()->data().endsWithLive);
    sheet->plot()->setSelectedDate(liveSeconds);
    ASSERT_EQ(sheet->plot()->selectedIndex(), 12);
    EXPECT_TRUE(sheet->plot()->readoutTexts().value(1).contains(QStringLiteral("1,701.25"))) << sheet->plot()->readoutTexts().join(' ').toStdString();
    EXPECT_TRUE(sheet->priceLabel()->text().contains(QStringLiteral("1,701.25")));
    EXPECT_TRUE(sheet->sourceLabel()->text().startsWith(QStringLiteral("Source: KITE \u00B7 NSE:INFY \u00B7 5-minute bars")));
    sheet->close();

    // An index card opens the index's chart.
    ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));
    ASSERT_EQ(view->indexTape()->cards().size(), 1);
    QTest::mouseClick(view->indexTape()->cards().first(), Qt::LeftButton);
    ASSERT_TRUE(view->chartSheet());
    EXPECT_EQ(view->chartSheet()->holding().id, QStringLiteral("i:NSE:NIFTY 50"));
    EXPECT_EQ(view->chartSheet()->badgeTexts(), QStringList({"KITE", "NSE", "INDEX"}));
}

TEST_F(PortfolioPage, ARangeChangeDropsTheLateReplyOfTheOldRange)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    // 1D answers late; 1W at once; back on 1D the third answer comes later still.
    QJsonObject first = chartJson(QStringLiteral("5minute"), t0, 5, 100);
    first.insert(QStringLiteral("ticker"), QStringLiteral("first-1D"));
    QJsonObject week = chartJson(QStringLiteral("30minute"), t0, 5, 200);
    week.insert(QStringLiteral("ticker"), QStringLiteral("week"));
    QJsonObject third = chartJson(QStringLiteral("5minute"), t0, 5, 300);
    third.insert(QStringLiteral("ticker"), QStringLiteral("third-1D"));
    scriptRoute(QStringLiteral("GET /market/chart"),
                sequence(QJsonArray{reply(first, 200, 0.6), reply(week), reply(third, 200, 1.6)}));
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    PriceChartSheet *sheet = view->chartSheet();
    ASSERT_TRUE(sheet->isLoading());
    // The 1D request takes the first answer: the core hands a sequence out in the order requests arrive.
    ASSERT_TRUE(test::eventually([&] { return countOf(QStringLiteral("GET /market/chart")) == 1; }));
    sheet->setRange(ChartRange::w1);
    ASSERT_TRUE(test::eventually([&] { return sheet->payload() && sheet->payload()->ticker == QStringLiteral("week"); }));
    sheet->setRange(ChartRange::d1);
    ASSERT_TRUE(sheet->isLoading());
    // The first 1D reply lands now (the 1W one came before it; the second 1D one comes later still).
    ASSERT_TRUE(controlCalls.awaitEnded(QStringLiteral("/market/chart"), 2)) << "the first 1D reply never came";
    EXPECT_EQ(sheet->payload()->ticker, QStringLiteral("week")) << "the stale 1D reply is dropped";
    EXPECT_TRUE(sheet->isLoading()) << "the current load still owns the loading state";
    EXPECT_FALSE(sheet->loadError().has_value());
    ASSERT_TRUE(test::eventually([&] { return sheet->payload()->ticker == QStringLiteral("third-1D"); }));
    EXPECT_FALSE(sheet->isLoading());
    EXPECT_GE(countOf(QStringLiteral("GET /market/chart")), 3);
}

// A chart's series are let go on the plot's worker, behind whatever is queued there, never on the UI thread: the
// old reply's when a new range comes, and the last one's when the sheet closes. With the worker held, a share of
// the series taken here is not the only one left after either step; once the worker has run, it is.
TEST_F(PortfolioPage, TheChartsSeriesAreLetGoOnThePlotsWorker)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    QJsonObject week = chartJson(QStringLiteral("30minute"), t0, 40, 200);
    week.insert(QStringLiteral("ticker"), QStringLiteral("week"));
    scriptRoute(QStringLiteral("GET /market/chart"),
                sequence(QJsonArray{reply(chartJson(QStringLiteral("5minute"), t0, 40, 100)), reply(week)}));
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    QPointer<PriceChartSheet> sheet = view->chartSheet();
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));

    struct Step
    {
        const char *what;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Step steps[] = {
        {"a new range", [&] { sheet->setRange(ChartRange::w1); },
         [&] { return sheet->payload() && sheet->payload()->ticker == QStringLiteral("week") && !sheet->isLoading(); }},
        {"the close", [&] { sheet->close(); }, [&] { return !sheet && view->chartSheet() == nullptr; }},
    };
    for (const Step &step : steps) {
        ASSERT_TRUE(sheet && sheet->payload()) << step.what;
        PricePlot::reductionPool().waitForDone();
        const QList<MarketPoint> share = sheet->payload()->points;
        ASSERT_EQ(share.size(), 40) << step.what;
        // The worker waits at this gate until the step is done.
        test::PoolGate gate(PricePlot::reductionPool());
        step.act();
        ASSERT_TRUE(test::eventually(step.done)) << step.what;
        EXPECT_FALSE(share.isDetached()) << step.what << ": the UI thread let the series go";
        gate.open();
        PricePlot::reductionPool().waitForDone();
        EXPECT_TRUE(share.isDetached()) << step.what << ": the worker kept a share";
    }
}

TEST_F(PortfolioPage, ChartErrorWithRetryAndTheEmptyStateCarryingTheCoresReason)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    scriptRoute(QStringLiteral("GET /market/chart"), status(500));
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    PriceChartSheet *sheet = view->chartSheet();
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::error; }));
    EXPECT_EQ(sheet->errorMessageLabel()->text(), QStringLiteral("Couldn't reach the Quorvanta core."));
    EXPECT_TRUE(sheet->sourceLabel()->text().endsWith(QStringLiteral("updated just now")) ||
                sheet->sourceLabel()->text().contains(QStringLiteral("updated")));
    shot(*sheet, QStringLiteral("chart-error"));

    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 8, 100)));
    QTest::mouseClick(sheet->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));

    // 1M answered with ok false and a reason: stored, shown in the empty state.
    scriptRoute(QStringLiteral("GET /market/chart"),
                reply(QJsonObject{{"ok", false}, {"error", "No chart source for INFY."}, {"points", QJsonArray{}}}));
    sheet->setRange(ChartRange::m1);
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::empty; }));
    EXPECT_EQ(sheet->emptyMessageLabel()->text(), QStringLiteral("No chart source for INFY."));
    shot(*sheet, QStringLiteral("chart-empty"));
}

TEST_F(PortfolioPage, WorkThatOutlivesItsViewNeverTouchesIt)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    // Activity: a sync whose reload answers after the tab is gone.
    scriptRoute(QStringLiteral("GET /portfolio/activity"), reply(wireFixture(QStringLiteral("portfolio.activity")), 200, 0.5));
    QTest::mouseClick(view->toggle()->segment(AssetClassTab::activity), Qt::LeftButton);
    auto *activity = qobject_cast<ActivityView *>(view->tabContent());
    ASSERT_TRUE(activity);
    QTest::mouseClick(activity->syncButton(), Qt::LeftButton);
    QPointer<ActivityView> gone(activity);
    QTest::mouseClick(view->toggle()->segment(AssetClassTab::equities), Qt::LeftButton);
    // Hidden at once and deleted a turn later, long before the reload answers.
    EXPECT_TRUE(gone.isNull() || gone->isHidden());
    EXPECT_TRUE(test::eventually([&] { return gone.isNull(); }));
    ASSERT_TRUE(controlCalls.awaitQuiet()) << "the sync and its reload never came";

    // A chart's Retry after the sheet closed.
    scriptRoute(QStringLiteral("GET /market/chart"), status(500));
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    QPointer<PriceChartSheet> sheet(view->chartSheet());
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::error; }));
    scriptRoute(QStringLiteral("GET /market/chart"), status(500, 0.5));
    QTest::mouseClick(sheet->retryButton(), Qt::LeftButton);
    sheet->close();
    ASSERT_TRUE(test::eventually([&] { return sheet.isNull(); }));

    // An import whose answer comes after the page is gone.
    scriptRoute(QStringLiteral("POST /portfolio/sync"), reply(QJsonObject{{"ok", true}, {"imported", 1}}, 200, 0.5));
    view->openImport();
    view->importSheet()->editor()->setPlainText(QStringLiteral("symbol,exchange,qty\nA,NSE,1"));
    QTest::mouseClick(view->importSheet()->importButton(), Qt::LeftButton);
    host.reset();
    ASSERT_TRUE(controlCalls.awaitQuiet()) << "the import's answer and the chart's retry never came";
    EXPECT_TRUE(state->portfolio().portfolioSyncMessage.has_value()) << "the import itself still completed";
}

TEST_F(PortfolioPage, PicturesOfEachTabAndChartRangeInLightAndDark)
{
    const double t0 = double(marketMorning().addSecs(-6 * 3600).toSecsSinceEpoch());
    testing::ScopedDesktop desktop(/*reduceMotion=*/true);
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    for (bool dark : {false, true}) {
        desktop.setDark(dark);
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        view->setTab(AssetClassTab::equities);
        shot(*host, QStringLiteral("equities-") + mode);
        view->setTab(AssetClassTab::cash);
        shot(*host, QStringLiteral("cash-") + mode);
        view->setTab(AssetClassTab::activity);
        EXPECT_TRUE(controlCalls.awaitQuiet()) << "the activity never came";
        shot(*host, QStringLiteral("activity-") + mode);
        view->setTab(AssetClassTab::equities);
        view->openImport();
        shot(*view->importSheet(), QStringLiteral("import-") + mode);
        view->importSheet()->reject();
        for (ChartRange r : ChartRules::ranges()) {
            QJsonObject chart = chartJson(ChartRules::isShortRange(r) ? QStringLiteral("5minute") : QStringLiteral("day"), t0,
                                          60, 1500);
            chart.insert(QStringLiteral("prev_close"), 1520.0);
            scriptRoute(QStringLiteral("GET /market/chart"), reply(chart));
            if (!view->chartSheet())
                view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
            PriceChartSheet *sheet = view->chartSheet();
            sheet->setRange(r);
            ASSERT_TRUE(test::eventually([&] { return !sheet->isLoading() && sheet->area() == PriceChartSheet::Area::plot; }));
            sheet->plot()->setSelectedDate(t0 + 20 * 300);
            shot(*sheet, QStringLiteral("chart-") + ChartRules::label(r) + QLatin1Char('-') + mode);
        }
        view->chartSheet()->close();
        EXPECT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));
    }
}


TEST_F(PortfolioPage, TheResearchButtonIsReachedByTheKeyboard)
{
    openPage();
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 3; }));
    HoldingsTable *table = view->holdingsTable();
    QSignalSpy research(table, &HoldingsTable::researchRequested);
    QSignalSpy chart(table, &HoldingsTable::chartRequested);
    QTableView *grid = table->view();
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(table->model()->index(0, HoldingsModel::holding));

    // Return on the holding opens its chart; End moves to the row's research button, where Return opens the dossier.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(chart.count(), 1);
    EXPECT_EQ(research.count(), 0);
    QTest::keyClick(grid, Qt::Key_End);
    ASSERT_EQ(grid->currentIndex().column(), int(HoldingsModel::actions));
    const QString symbol = table->model()->holdingAt(grid->currentIndex().row()).symbol;
    EXPECT_EQ(grid->currentIndex().data(Qt::AccessibleTextRole).toString(), QStringLiteral("Research ") + symbol);
    EXPECT_EQ(grid->currentIndex().data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Opens the dossier"));
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(research.count(), 1);
    EXPECT_EQ(research.first().first().value<EnrichedHolding>().symbol, symbol);
    EXPECT_EQ(chart.count(), 1);
}

TEST_F(PortfolioPage, EveryControlOfThePageAndTheChartIsNamedForScreenReaders)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage();
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 12, 1590)));
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 3; }));
    EXPECT_EQ(test::unnamedButtons(host.get()), QStringList());
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view->holdingsTable()->view());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Holdings"));
    for (AssetClassTab tab : AssetClassTabs::all()) {
        QAccessibleInterface *segment = QAccessible::queryAccessibleInterface(view->toggle()->segment(tab));
        EXPECT_TRUE(segment->text(QAccessible::Name).startsWith(AssetClassTabs::rawValue(tab)));
    }
    ASSERT_FALSE(view->indexTape()->cards().isEmpty());
    QAccessibleInterface *index = QAccessible::queryAccessibleInterface(view->indexTape()->cards().first());
    EXPECT_FALSE(index->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(index->text(QAccessible::Description), QStringLiteral("Opens the full chart"));

    QTest::mouseClick(view->indexTape()->cards().first(), Qt::LeftButton);
    ASSERT_TRUE(view->chartSheet());
    PriceChartSheet *sheet = view->chartSheet();
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));
    EXPECT_EQ(test::unnamedButtons(sheet), QStringList());
    QAccessibleInterface *plot = QAccessible::queryAccessibleInterface(sheet->plot());
    EXPECT_TRUE(plot->text(QAccessible::Name).startsWith(QStringLiteral("Price chart for ")));
    EXPECT_TRUE(plot->text(QAccessible::Description).contains(QStringLiteral(" points, ")));

    // The ranges are one named choice, not check boxes: radio buttons with the chosen one checked; a reader's
    // press chooses one.
    const test::RadioChoice ranges = test::radioChoiceAround(sheet->rangeButton(ChartRange::d1));
    EXPECT_EQ(ranges.group, QStringLiteral("Chart range"));
    EXPECT_EQ(ranges.options, (QStringList{"1D", "1W", "1M", "3M", "6M", "1Y"}));
    EXPECT_EQ(ranges.checked, QStringList{ChartRules::label(sheet->range())});
    EXPECT_EQ(ranges.others, QStringList());
    QAccessibleInterface *month = ranges.option(QStringLiteral("1M"));
    ASSERT_TRUE(month && month->actionInterface());
    month->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(sheet->range(), ChartRange::m1);
    EXPECT_EQ(test::radioChoiceAround(sheet->rangeButton(ChartRange::d1)).checked, QStringList{"1M"});
}

namespace {

class PortfolioMotion : public ::testing::TestWithParam<bool>
{
};

QList<MarketPoint> series(int n)
{
    QList<MarketPoint> out;
    for (int i = 0; i < n; ++i) {
        MarketPoint p;
        p.ts = 1765424700 + i * 300.0;
        p.close = 1500 + i;
        out << p;
    }
    return out;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Desktop, PortfolioMotion, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "MotionAllowed" : "ReducedMotion"; });

TEST_P(PortfolioMotion, TabChoiceAndHoverEase)
{
    const bool motion = GetParam();
    quorvanta::testing::ScopedDesktop desktop(/*reduceMotion=*/!motion);
    AssetClassToggle toggle;
    toggle.show();
    EXPECT_EQ(toggle.highlight(AssetClassTab::equities), 1.0) << "the first choice shows at once";
    QTest::mouseClick(toggle.segment(AssetClassTab::cash), Qt::LeftButton);
    EXPECT_EQ(toggle.selection(), AssetClassTab::cash);
    if (motion) {
        EXPECT_LT(toggle.highlight(AssetClassTab::cash), 1.0) << "eases in";
        EXPECT_GT(toggle.highlight(AssetClassTab::equities), 0.0) << "eases out";
        // The 0.18 s animation ends; a loaded machine may take longer to run its last frame.
        const auto settled = [&] {
            return toggle.highlight(AssetClassTab::cash) == 1.0 && toggle.highlight(AssetClassTab::equities) == 0.0;
        };
        EXPECT_TRUE(test::eventually(settled));
    }
    EXPECT_EQ(toggle.highlight(AssetClassTab::cash), 1.0);
    EXPECT_EQ(toggle.highlight(AssetClassTab::equities), 0.0);

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(toggle.segment(AssetClassTab::activity), &enter);
    if (motion) {
        EXPECT_TRUE(test::eventually([&] { return toggle.hoverHighlight(AssetClassTab::activity) == 1.0; }));
    }
    EXPECT_EQ(toggle.hoverHighlight(AssetClassTab::activity), 1.0);

    IndexCard card;
    card.show();
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.hovering());
    if (motion) {
        EXPECT_LT(card.hoverProgress(), 1.0);
        EXPECT_TRUE(test::eventually([&] { return card.hoverProgress() == 1.0; }));
    }
    EXPECT_EQ(card.hoverProgress(), 1.0);
}

TEST_P(PortfolioMotion, ThePlotCrossFadesWhenThePointCountChanges)
{
    const bool motion = GetParam();
    quorvanta::testing::ScopedDesktop desktop(!motion);
    PricePlot plot;
    plot.resize(500, PricePlot::plotHeight);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot, quorvanta::test::kHungAfterMs));
    PricePlot::Data data;
    data.points = series(10);
    data.domain = {1490, 1520};
    plot.setData(data);
    // The first series arrives (from none: it fades in with motion).
    ASSERT_TRUE(test::eventually([&] { return !plot.transitioning(); }));
    // The same number of points (a price that moved) changes the picture without a fade.
    data.points.last().close += 1;
    plot.setData(data);
    EXPECT_FALSE(plot.transitioning());
    // A new point (a live tail, another range) fades over.
    data.points = series(11);
    plot.setData(data);
    EXPECT_EQ(plot.transitioning(), motion);
    if (motion) {
        EXPECT_TRUE(test::eventually([&] { return !plot.transitioning(); })) << "over after 0.22 s";
    }
    EXPECT_FALSE(plot.transitioning());
}

namespace {

// The zoom for one test, put back afterwards.
class PageZoom
{
public:
    explicit PageZoom(double scale) { UiScale::setForTesting(scale); }
    ~PageZoom() { UiScale::setForTesting(1.0); }
};

// A size of the page's area at a zoom, named for its pictures.
struct Look
{
    const char *name;
    double zoom;
    QSize page;
};

// Goes over every look, light then dark, with motion reduced: `rebuild` makes the page anew at the look's size and
// zoom, then `check` runs, given "light-NAME" or "dark-NAME". The kit style follows the session again afterwards.
template<class Rebuild, class Check>
void forEachLook(std::initializer_list<Look> looks, Rebuild rebuild, Check check)
{
    for (const bool dark : {false, true}) {
        testing::ScopedDesktop desktop(/*reduceMotion=*/true);
        desktop.setDark(dark);
        AppStyle::apply();
        for (const Look &look : looks) {
            PageZoom zoom(look.zoom);
            rebuild(look.page);
            check(QString::fromLatin1(dark ? "dark-" : "light-") + QString::fromLatin1(look.name), look);
        }
    }
    AppStyle::apply();
}

} // namespace

// An index card's arrow, points, percent and colour tell the same direction at the boundaries of rounding: a fall of
// 0.04 % reads "−0.0%" with the falling arrow in the loss colour; no move "+0.00" and "+0.0%" with the rising arrow
// in the flat colour.
// What ends at a time of day changes on screen when the clock passes it, with no refresh: today's broker token at
// 06:00 IST, the market at 15:30 and 09:15 IST. The page's clock wakes at the moment; the test's clock is moved there.
TEST_F(PortfolioPage, TheKiteButtonAndTheTapeChangeWhenTheClockPassesTheirTimeOfDay)
{
    const auto ist = [](int h, int m, int sec, int ms = 0) {
        return QDateTime(QDate(2026, 12, 14), QTime(h, m, sec, ms), IndiaTime::istTimeZone()); // a Monday
    };
    const auto tapeSays = [&](const QString &text, const QString &spoken) {
        return QTest::qWaitFor([&] {
            QLabel *status = view->indexTape()->statusLabel();
            QWidget *row = status->parentWidget();
            return status->text().startsWith(text) && row->accessibleName().startsWith(spoken);
        }, 5000);
    };

    {
        SCOPED_TRACE("the token issued at 05:58 IST expires at 06:00 IST");
        pageClock.setNow(ist(5, 59, 59, 900));
        openPage(60000, [&] {
            ASSERT_TRUE(state->vault().write(QStringLiteral("kite-key-1"), KeychainVault::kiteAccount(QStringLiteral("api_key"))));
            ASSERT_TRUE(state->vault().write(QStringLiteral("kite-secret-1"), KeychainVault::kiteAccount(QStringLiteral("api_secret"))));
            KiteLogin::recordTokenIssued(*defaults, ist(5, 58, 0));
        });
        ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
        ActionButton *kite = view->kiteButton();
        ASSERT_TRUE(test::eventually([&] { return kite->isVisible() && kite->isEnabled(); }));
        EXPECT_EQ(kite->text(), QStringLiteral("Kite connected"));
        EXPECT_TRUE(kite->toolTip().startsWith(QStringLiteral("Today's Kite token is active.")));
        EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), ist(6, 0, 0)) << "the page wakes at the boundary";

        pageClock.setNow(ist(6, 0, 20));
        EXPECT_TRUE(test::eventually([&] { return kite->text() == QStringLiteral("Log in to Kite"); }))
            << kite->text().toStdString();
        EXPECT_TRUE(kite->toolTip().startsWith(QStringLiteral("Zerodha expires Kite tokens at 6 AM IST.")));
        pageClock.setNow(ist(6, 1, 20));
        QApplication::processEvents();
        EXPECT_EQ(kite->text(), QStringLiteral("Log in to Kite"));
        host.reset();
        (void)controlCalls.awaitQuiet();
    }
    {
        SCOPED_TRACE("the market closes after 15:30 IST");
        pageClock.setNow(ist(15, 30, 59, 900));
        showPage(60000);
        ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
        ASSERT_TRUE(tapeSays(QStringLiteral("Live \u00B7 "), QStringLiteral("Market open, updated ")));
        pageClock.setNow(ist(15, 31, 35));
        EXPECT_TRUE(tapeSays(QStringLiteral("Closed \u00B7 "), QStringLiteral("Market closed, last value ")))
            << view->indexTape()->statusLabel()->text().toStdString();

        // A page change and a refresh keep it so.
        view->hide();
        view->show();
        view->refreshButton()->click();
        ASSERT_TRUE(test::eventually([&] { return !state->portfolio().overviewBusy; }));
        EXPECT_TRUE(view->indexTape()->statusLabel()->text().startsWith(QStringLiteral("Closed \u00B7 ")));
        host.reset();
        (void)controlCalls.awaitQuiet();
    }
    {
        SCOPED_TRACE("the market opens at 09:15 IST");
        pageClock.setNow(ist(9, 14, 59, 900));
        showPage(60000);
        ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
        ASSERT_TRUE(tapeSays(QStringLiteral("Closed \u00B7 "), QStringLiteral("Market closed, last value ")));
        pageClock.setNow(ist(9, 15, 10));
        EXPECT_TRUE(tapeSays(QStringLiteral("Live \u00B7 "), QStringLiteral("Market open, updated ")));
    }
}

// The footer's age turns on the page's clock between the polls: at the whole minute and hour of the prices' age,
// and the page wakes for nothing in between.
TEST_F(PortfolioPage, TheFooterAgeTurnsOnThePageClockBetweenPolls)
{
    const QDateTime asOf = pageClock.now().addSecs(-50);
    openPage(600000, [&] {
        QJsonObject overview = overviewJson(fourHoldings());
        overview.insert(QStringLiteral("as_of"), double(asOf.toSecsSinceEpoch()));
        scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overview));
    });
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    QLabel *footer = view->pricesFooter()->label();
    ASSERT_TRUE(test::eventually([&] { return footer->isVisible() && footer->text().contains(u"Updated just now."_s); }))
        << footer->text().toStdString();
    const struct
    {
        qint64 secs;   // the prices' age the clock is moved to
        const char *reads;
        qint64 nextAt; // the age at which the page wakes next
    } steps[] = {{59, "Updated just now.", 60}, {60, "Updated 1m ago.", 120}, {3599, "Updated 59m ago.", 3600},
                 {3600, "Updated 1h ago.", 7200}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.secs);
        pageClock.setNow(asOf.addSecs(step.secs));
        view->ticks()->catchUp();
        EXPECT_TRUE(footer->text().contains(QString::fromLatin1(step.reads))) << footer->text().toStdString();
        EXPECT_EQ(view->ticks()->nextWake().value_or(QDateTime()), asOf.addSecs(step.nextAt));
    }
}

// The chart's live tail has no pause of its own while the market is closed: the sheet's clock starts it at the
// opening minute with a quiet reload. Its source line's age turns on the same clock, with no reload.
TEST_F(PortfolioPage, TheChartsTailWaitsForTheOpeningMinuteAndItsAgeTurnsOnTheSheetsClock)
{
    const auto ist = [](int day, int h, int m, int sec) {
        return QDateTime(QDate(2026, 12, day), QTime(h, m, sec), IndiaTime::istTimeZone()); // Monday the 14th
    };
    pageClock.setNow(ist(14, 15, 45, 0));
    const QDateTime asOf = pageClock.now().addSecs(-50);
    chartPause = std::chrono::milliseconds(600000); // no pause of the tail ends within the test
    openPage(600000);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    scriptRoute(QStringLiteral("GET /market/chart"),
                reply(chartJson(QStringLiteral("5minute"), double(asOf.toSecsSinceEpoch()), 12, 1590)));
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    PriceChartSheet *sheet = view->chartSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot && !sheet->isLoading(); }));
    QLabel *source = sheet->sourceLabel();
    EXPECT_TRUE(source->text().contains(QStringLiteral("updated just now"))) << source->text().toStdString();
    EXPECT_EQ(sheet->ticks()->nextWake().value_or(QDateTime()), asOf.addSecs(60)) << "the age's turn, nothing before";
    const qsizetype loads = countOf(QStringLiteral("GET /market/chart"));

    pageClock.setNow(asOf.addSecs(60));
    sheet->ticks()->catchUp();
    EXPECT_TRUE(source->text().contains(QStringLiteral("updated 1m ago"))) << source->text().toStdString();
    EXPECT_EQ(sheet->ticks()->nextWake().value_or(QDateTime()), asOf.addSecs(120));
    EXPECT_EQ(countOf(QStringLiteral("GET /market/chart")), loads) << "the market is closed: nothing reloads";

    // The next morning's opening minute starts the tail: a quiet reload, the plot staying on screen.
    pageClock.setNow(ist(15, 9, 15, 5));
    sheet->ticks()->catchUp();
    EXPECT_TRUE(test::eventually([&] { return countOf(QStringLiteral("GET /market/chart")) == loads + 1; }));
    EXPECT_EQ(sheet->area(), PriceChartSheet::Area::plot);
    EXPECT_FALSE(sheet->isLoading());
}

// A poll that drops the index card holding the focus leaves the focus in the tape, on the card beside it; one that
// drops every index leaves it in the page, on a control shown there.
TEST_F(PortfolioPage, APollThatDropsTheFocusedIndexCardKeepsTheFocusInThePage)
{
    openPage(60000, [&] {
        scriptRoute(QStringLiteral("GET /portfolio/overview"),
                    reply(overviewJson(fourHoldings(), QJsonArray{indexJson("NSE:NIFTY 50", "Nifty 50", 25910),
                                                                  indexJson("NSE:NIFTY BANK", "Nifty Bank", 58200)})));
    });
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    ASSERT_TRUE(test::eventually([&] { return view->indexTape()->cards().size() == 2; }));
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), quorvanta::test::kHungAfterMs));
    IndexCard *dropped = view->indexTape()->cards().at(0);
    IndexCard *kept = view->indexTape()->cards().at(1);
    ASSERT_TRUE(test::eventually([&] { return dropped->isVisible() && kept->isVisible(); }));
    dropped->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(dropped->hasFocus());

    const auto poll = [&](const QJsonArray &indices, qsizetype cards) {
        scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(fourHoldings(), indices)));
        auto load = state->loadPortfolioOverview(true);
        Q_UNUSED(load);
        return QTest::qWaitFor([&] { return view->indexTape()->cards().size() == cards; }, 5000);
    };
    const auto focusShownAndNamed = [&](const char *when) {
        QApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << when << ": the focus is on nothing";
        EXPECT_TRUE(shell->isAncestorOf(focus)) << when << ": the focus left the page";
        EXPECT_TRUE(focus->isVisible()) << when;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focus);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << when;
    };

    ASSERT_TRUE(poll(QJsonArray{indexJson("NSE:NIFTY BANK", "Nifty Bank", 58210)}, 1));
    focusShownAndNamed("one card dropped");
    EXPECT_EQ(QApplication::focusWidget(), kept) << "the card beside it";

    ASSERT_TRUE(poll(QJsonArray{}, 0));
    EXPECT_FALSE(view->indexTape()->isVisible());
    focusShownAndNamed("every card dropped");
}

// The bus can focus an index card as Tab does: the card says it takes the focus and offers the focus action beside
// its press.
TEST_F(PortfolioPage, TheBusFocusesAnIndexCard)
{
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    ASSERT_TRUE(test::eventually([&] { return view->indexTape()->cards().size() == 1; }));
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), quorvanta::test::kHungAfterMs));
    IndexCard *card = view->indexTape()->cards().front();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(iface, nullptr);
    EXPECT_TRUE(iface->state().focusable);
    EXPECT_FALSE(iface->state().focused);
    QAccessibleActionInterface *actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(card->hasFocus());
    EXPECT_TRUE(iface->state().focused);
    EXPECT_EQ(view->chartSheet(), nullptr) << "focusing is not pressing";
}

TEST(IndexCard, ArrowFiguresAndColourAgreeAtTheBoundaries)
{
    const QString minus = QStringLiteral("\u2212");
    struct Case
    {
        double pct;
        QString points;
        QString percent;
        const char *arrow;
        ThemeColor color;
    };
    const Case cases[] = {
        {0.0, u"+0.00"_s, u"+0.0%"_s, "arrow.up.right", ThemeColor::flat},
        {-0.0, u"+0.00"_s, u"+0.0%"_s, "arrow.up.right", ThemeColor::flat},
        {-0.04, minus + u"10.37"_s, minus + u"0.0%"_s, "arrow.down.right", ThemeColor::down},
        {-0.05, minus + u"12.96"_s, minus + u"0.1%"_s, "arrow.down.right", ThemeColor::down},
        {0.04, u"+10.36"_s, u"+0.0%"_s, "arrow.up.right", ThemeColor::up},
        {0.05, u"+12.95"_s, u"+0.1%"_s, "arrow.up.right", ThemeColor::up},
    };
    IndexCard card;
    card.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pct);
        MarketIndex index;
        index.spec = u"NSE:NIFTY 50"_s;
        index.label = u"Nifty 50"_s;
        index.price = 25910.05;
        // The previous close that gives this move, to the paisa.
        index.prevClose = std::round(25910.05 / (1 + c.pct / 100) * 100) / 100;
        index.dayChangePct = c.pct;
        card.setIndex(index);
        EXPECT_EQ(card.moveLabel()->text(), c.points);
        EXPECT_EQ(card.moveLabel()->palette().color(QPalette::WindowText), Theme::color(c.color));
        const SymbolView *arrow = nullptr;
        for (const SymbolView *symbol : card.findChildren<SymbolView *>())
            if (symbol->symbol().startsWith(u"arrow."_s))
                arrow = symbol;
        QStringList texts;
        for (const QLabel *label : card.findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(c.percent)) << texts.join(u'|').toStdString();
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->symbol(), QString::fromLatin1(c.arrow));
        EXPECT_EQ(arrow->color(), c.color);
    }
    MarketIndex pending;
    pending.label = u"Sensex"_s;
    pending.price = 84950.95;
    pending.prevClose = 84000;
    pending.dayChangePct = std::numeric_limits<double>::quiet_NaN();
    card.setIndex(pending);
    EXPECT_EQ(card.moveLabel()->text(), u"day move pending"_s);

    // Pictures of the boundaries: cards, day badges and gains just under, at and just over zero.
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    for (const double zoom : {1.0, 2.0}) {
        PageZoom scale(zoom);
        for (const bool dark : {false, true}) {
            Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
            QWidget strip;
            Themed::fillWindow(&strip, ThemeColor::canvas);
            auto *grid = new QGridLayout(&strip);
            int column = 0;
            for (const double pct : {-0.05, -0.04, 0.0, 0.04}) {
                auto *tile = new IndexCard(&strip);
                MarketIndex index;
                index.spec = u"NSE:NIFTY 50"_s;
                index.label = u"Nifty 50"_s;
                index.price = 25910.05;
                index.prevClose = std::round(25910.05 / (1 + pct / 100) * 100) / 100;
                index.dayChangePct = pct;
                tile->setIndex(index);
                grid->addWidget(tile, 0, column);
                grid->addWidget(new DayChangeBadge(pct, &strip), 1, column);
                grid->addWidget(new PnlText(pct / 10, std::nullopt, pct, Theme::mono(13, QFont::DemiBold), &strip), 2,
                                column);
                ++column;
            }
            strip.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip, quorvanta::test::kHungAfterMs));
            const QString where = QStringLiteral("portfolio-boundary-figures-%1-%2.png")
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(zoom > 1.5 ? 200 : 100);
            EXPECT_TRUE(strip.grab().save(out + QLatin1Char('/') + where));
        }
    }
    Appearance::instance().forceMode(std::nullopt);
}

// A 1D chart of a day that opened low, climbed, and still closes under yesterday: the previous close is the top
// of the plot. Its label stands whole over its rule, inside the plot's picture, at every zoom and in both
// appearances.
TEST(PricePlot, TheDaysPreviousCloseLabelStandsWholeAtEveryZoom)
{
    QList<MarketPoint> points;
    for (int i = 0; i < 12; ++i) {
        MarketPoint p;
        p.ts = 1765424700 + i * 300.0;
        p.close = 1381.51 + i * (1395.96 - 1381.51) / 11;
        points.append(p);
    }
    const double prevClose = 1402.98;
    const double pad = (prevClose - 1381.51) * 0.06;
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    for (const double zoom : {1.0, 2.0}) {
        PageZoom scale(zoom);
        for (const bool dark : {false, true}) {
            const QString where = QStringLiteral("portfolio-plot-prev-close-%1-%2")
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(zoom > 1.5 ? 200 : 100);
            SCOPED_TRACE(where.toStdString());
            Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
            PricePlot plot;
            plot.resize(640, PricePlot::plotHeight);
            PricePlot::Data data;
            data.points = points;
            data.domain = {1381.51 - pad, prevClose + pad};
            data.tint = ThemeColor::down;
            data.previousCloseRule = prevClose;
            data.intraday = true;
            data.symbol = QStringLiteral("INFY");
            plot.setData(data);

            const QRectF label = plot.previousCloseLabelRect();
            const QFontMetricsF metrics(Theme::ui(9));
            EXPECT_GE(label.top(), 0) << "the label passes the plot's top";
            EXPECT_GE(label.height(), metrics.height()) << "the label is shorter than its text";
            EXPECT_LE(label.bottom(), plot.yFor(prevClose)) << "the label is not over its rule";
            plot.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot, quorvanta::test::kHungAfterMs));
            EXPECT_TRUE(plot.grab().save(out + QLatin1Char('/') + where + QStringLiteral(".png")));
        }
    }
    Appearance::instance().forceMode(std::nullopt);

    // Without a previous close (another range) there is no label.
    PricePlot week;
    PricePlot::Data data;
    data.points = points;
    data.domain = {1380, 1400};
    data.range = ChartRange::w1;
    week.setData(data);
    EXPECT_TRUE(week.previousCloseLabelRect().isNull());
}

TEST_F(PortfolioPage, TheChartsControlsKeepTheirLook)
{
    testing::ScopedDesktop desktop(/*reduceMotion=*/true);
    PriceChartSheet *sheet = openHourChart();
    ASSERT_TRUE(sheet);

    // The benchmark toggle: symbol and text in the tertiary ink while off, the accent while on.
    auto *benchmark = qobject_cast<HoverFillButton *>(sheet->benchmarkButton());
    ASSERT_TRUE(benchmark && benchmark->isVisibleTo(sheet));
    EXPECT_EQ(benchmark->currentInk(), Theme::color(ThemeColor::inkMuted));
    QTest::mouseClick(benchmark, Qt::LeftButton);
    ASSERT_TRUE(sheet->showBenchmark());
    EXPECT_EQ(benchmark->currentInk(), Theme::color(ThemeColor::accent));

    // Pressing the chosen range changes nothing: it stays chosen and nothing is fetched. (A month has no
    // refresh loop, so any request would be the press's.)
    QTest::mouseClick(sheet->rangeButton(ChartRange::m1), Qt::LeftButton);
    ASSERT_EQ(sheet->range(), ChartRange::m1);
    ASSERT_TRUE(test::eventually([&] { return !sheet->isLoading(); }));
    const qsizetype fetched = countOf(QStringLiteral("GET /market/chart"));
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(sheet->rangeButton(ChartRange::m1), Qt::LeftButton);
        QTest::qWait(150); // a window in which the press may begin no fetch and show no loading
        EXPECT_EQ(sheet->range(), ChartRange::m1);
        EXPECT_FALSE(sheet->isLoading());
        for (ChartRange r : ChartRules::ranges())
            EXPECT_EQ(sheet->rangeButton(r)->isChecked(), r == ChartRange::m1) << ChartRules::label(r).toStdString();
    }
    EXPECT_EQ(countOf(QStringLiteral("GET /market/chart")), fetched);
}

// The comparison's legend row can tip the sheet's content into scrolling. The column keeps its width then, so the
// plot is not resized by the toggle: the picture painted beside its reduction is the one shown, as after a range
// change, instead of the UI thread painting the series at a new width and asking for another reduction.
TEST_F(PortfolioPage, TheComparisonToggleLeavesThePlotItsWidthWhenTheSheetComesToScroll)
{
    testing::ScopedDesktop desktop(/*reduceMotion=*/true);
    PriceChartSheet *sheet = openHourChart();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::eventually([&] { return !sheet->isLoading(); }));
    PricePlot *plot = sheet->plot();
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll && scroll->widget());
    QWidget *body = scroll->widget();
    ASSERT_TRUE(quorvanta::test::layoutsSettled());

    // The sheet just tall enough for its content without the legend row.
    const int width = scroll->viewport()->width();
    const int needed = std::max(body->heightForWidth(width), body->minimumSizeHint().height());
    sheet->setFixedHeight(sheet->height() - scroll->viewport()->height() + needed);
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    ASSERT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the content fits without the legend row";
    const auto shownFromWorker = [&] { return plot->reductionCurrent() && plot->pictureFromWorker(); };
    ASSERT_TRUE(test::eventually(shownFromWorker));
    const int plotWidth = plot->width();

    for (const bool on : {true, false}) {
        QTest::mouseClick(sheet->benchmarkButton(), Qt::LeftButton);
        ASSERT_EQ(sheet->showBenchmark(), on);
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, on) << "the legend row makes the content scroll";
        EXPECT_EQ(plot->width(), plotWidth) << (on ? "comparing" : "back");
        EXPECT_TRUE(test::eventually(shownFromWorker)) << (on ? "comparing" : "back");
    }
}

TEST_F(PortfolioPage, AnIndexIsNeverComparedWithItself)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    QJsonObject chart = chartJson(QStringLiteral("5minute"), t0, 12, 25800);
    chart.insert(QStringLiteral("ticker"), QStringLiteral("NSE:NIFTY 50"));
    chart.insert(QStringLiteral("normalized"), true);
    chart.insert(QStringLiteral("benchmark"), QJsonObject{{"ticker", "NSE:NIFTY 50"}, {"label", "Nifty 50"}, {"provider", "kite"},
                                                          {"normalized", true}, {"points", QJsonArray{}}});
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chart));
    ASSERT_FALSE(view->indexTape()->cards().isEmpty());
    QTest::mouseClick(view->indexTape()->cards().first(), Qt::LeftButton);
    PriceChartSheet *sheet = view->chartSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));
    EXPECT_FALSE(sheet->benchmarkButton()->isVisibleTo(sheet)) << "Nifty 50 offered against itself";
    sheet->setShowBenchmark(true);
    EXPECT_FALSE(sheet->showBenchmark());
    EXPECT_FALSE(sheet->plot()->data().benchmarkMode);
    sheet->close();
    ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));

    // A holding keeps its comparison with the index.
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    sheet = view->chartSheet();
    ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));
    EXPECT_TRUE(sheet->benchmarkButton()->isVisibleTo(sheet));
}

TEST_F(PortfolioPage, ChartMessagesShowWholeAndTheSheetGrowsWithTheZoom)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    testing::ScopedDesktop desktop(/*reduceMotion=*/true);
    openPage();
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    struct Case { const char *name; QJsonObject reply; PriceChartSheet::Area area; };
    const Case cases[] = {
        {"error", status(500), PriceChartSheet::Area::error},
        {"empty", reply(QJsonObject{{"ok", false},
                                    {"error", "No chart source for this holding: the broker does not carry it and no "
                                              "other provider is set up for its exchange."},
                                    {"points", QJsonArray{}}}),
         PriceChartSheet::Area::empty},
    };
    for (const double zoom : {1.0, 2.0}) {
        PageZoom scale(zoom);
        for (const Case &c : cases) {
            const std::string where = std::string(c.name) + (zoom > 1 ? " at 200 %" : "");
            scriptRoute(QStringLiteral("GET /market/chart"), c.reply);
            view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
            PriceChartSheet *sheet = view->chartSheet();
            ASSERT_TRUE(test::eventually([&] { return sheet->area() == c.area; })) << where;
            ASSERT_TRUE(quorvanta::test::layoutsSettled()) << where;
            QLabel *message = c.area == PriceChartSheet::Area::error ? sheet->errorMessageLabel() : sheet->emptyMessageLabel();
            EXPECT_GE(message->height(), message->heightForWidth(message->width())) << where << ": cut to fewer lines";
            EXPECT_TRUE(noClippedText(sheet, QString::fromStdString(where)));
            if (zoom > 1) {
                EXPECT_GT(sheet->width(), 620) << "the sheet keeps its 100 % size";
            }
            shot(*sheet, QStringLiteral("chart-%1-%2").arg(QString::fromLatin1(c.name)).arg(zoom > 1 ? "200" : "100"));
            sheet->close();
            ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));
        }
        // The plot with its comparison toggle fits at every zoom.
        scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 12, 1590)));
        view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
        PriceChartSheet *sheet = view->chartSheet();
        ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));
        sheet->setShowBenchmark(true);
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_TRUE(noClippedText(sheet, zoom > 1 ? QStringLiteral("plot at 200 %") : QStringLiteral("plot")));
        EXPECT_TRUE(sheet->benchmarkButton()->isVisibleTo(sheet));
        const QRect toggle(sheet->benchmarkButton()->mapTo(sheet, QPoint(0, 0)), sheet->benchmarkButton()->size());
        EXPECT_TRUE(sheet->rect().contains(toggle)) << "the comparison toggle is cut off";
        shot(*sheet, QStringLiteral("chart-plot-%1").arg(zoom > 1 ? "200" : "100"));
        sheet->close();
        ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));
    }
}

TEST_F(PortfolioPage, AnOverviewMovesOnlyTheChartsLivePoint)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage(/*pollMs=*/100);
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("day"), t0 - 86400 * 40, 30, 1500)));
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    PriceChartSheet *sheet = view->chartSheet();
    sheet->setRange(ChartRange::m1);
    ASSERT_TRUE(test::eventually([&] { return !sheet->isLoading() && sheet->area() == PriceChartSheet::Area::plot; }));
    const MarketPoint *series = sheet->plot()->data().points.constData();

    // A month has no live point: new prices change the price row and leave the plotted series alone.
    QJsonArray moved = fourHoldings(1650.0);
    QJsonObject infy = moved[0].toObject();
    infy.insert(QStringLiteral("price_as_of"), t0 + 7200);
    moved[0] = infy;
    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(moved)));
    ASSERT_TRUE(test::eventually([&] { return sheet->priceLabel()->text().contains(QStringLiteral("1,650.00")); }));
    EXPECT_EQ(sheet->plot()->data().points.constData(), series) << "the series was handed to the plot again";
}

// On 1D each poll's quote moves the live point at the series' end: it replaces the one before it, in the series the
// plot holds (not a copy made for each poll), the scale takes its price in, and a quote that is no longer live
// leaves the series as the chart sent it.
TEST_F(PortfolioPage, EachLiveQuoteReplacesThePointAtTheSeriesEndInPlace)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    const double end = t0 + 11 * 300; // the chart's last point, at 1601
    openPage();
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 12, 1590)));
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    rebuildPage(QSize(820, 680)); // the chart is read once: only the quotes below move it
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    PriceChartSheet *sheet = view->chartSheet();
    PricePlot *plot = sheet->plot();
    ASSERT_TRUE(test::eventually([&] { return !sheet->isLoading() && sheet->area() == PriceChartSheet::Area::plot; }));
    const qsizetype reads = countOf(QStringLiteral("GET /market/chart"));
    // A poll's overview, as it lands.
    const auto quote = [&](double price, double asOf, const char *source) {
        QJsonArray holdings = fourHoldings(price);
        QJsonObject infy = holdings[0].toObject();
        infy.insert(QStringLiteral("price_as_of"), asOf * 1000);
        infy.insert(QStringLiteral("price_source"), QString::fromLatin1(source));
        holdings[0] = infy;
        auto overview = BridgeClient::decode<PortfolioOverview>(QJsonDocument(overviewJson(holdings)).toJson());
        ASSERT_TRUE(overview.has_value());
        state->setPortfolioOverviewForTesting(std::move(*overview));
    };
    const auto lastPoint = [&] { return plot->data().points.last(); };

    quote(1701.25, end + 360, "live");
    ASSERT_EQ(lastPoint().ts, end + 360);
    PricePlot::reductionPool().waitForDone(); // the worker's share of the series is let go
    const MarketPoint *series = plot->data().points.constData();

    struct Case
    {
        double price;
        double asOf;
        const char *source;
        qsizetype points;
        double lastTs;
        double lastClose;
    };
    const Case cases[] = {
        {1580.0, end + 420, "live", 13, end + 420, 1580.0}, // the next quote, below every bar
        {1620.0, end + 480, "live", 13, end + 480, 1620.0}, // and the one after it
        {1620.0, end + 540, "close", 12, end, 1601.0},      // no longer live: the chart's own end
        {1633.0, end + 600, "live", 13, end + 600, 1633.0}, // live again
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asOf - end);
        quote(c.price, c.asOf, c.source);
        ASSERT_EQ(plot->data().points.size(), c.points);
        EXPECT_EQ(lastPoint().ts, c.lastTs);
        EXPECT_EQ(lastPoint().close, c.lastClose);
        EXPECT_EQ(plot->data().points.at(10).close, 1600.0) << "the bars before the end are the chart's";
        EXPECT_EQ(plot->data().endsWithLive, c.points == 13);
        EXPECT_LE(plot->data().domain.lo, std::min(1590.0, c.lastClose));
        EXPECT_GE(plot->data().domain.hi, std::max(1601.0, c.lastClose));
        EXPECT_EQ(plot->data().points.constData(), series) << "the series was copied for a quote";
        PricePlot::reductionPool().waitForDone();
    }
    EXPECT_EQ(countOf(QStringLiteral("GET /market/chart")), reads) << "the chart was read again meanwhile";
}

// A range whose series has far more points than the plot has pixel columns: what reaches the plot is that series
// reduced to its columns (worked out off the UI thread), and the plot paints it.
TEST_F(PortfolioPage, ARangesSeriesReachesThePlotReducedToItsColumnsAndIsPainted)
{
    const double t0 = double(marketMorning().addDays(-80).toSecsSinceEpoch());
    openPage();
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 20000, 1500)));
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
    PriceChartSheet *sheet = view->chartSheet();
    sheet->setRange(ChartRange::y1);
    PricePlot *plot = sheet->plot();
    ASSERT_TRUE(test::eventually([&] {
        return !sheet->isLoading() && sheet->area() == PriceChartSheet::Area::plot && plot->isVisible()
               && plot->data().points.size() == 20000 && plot->reductionCurrent();
    }));
    const QList<QList<QPointF>> lines = plot->reducedLines();
    ASSERT_EQ(lines.size(), 1) << "one session";
    const QList<QPointF> &line = lines.first();
    const QRectF r = plot->plotRect();
    EXPECT_LE(line.size(), 4 * (r.width() + 2)) << "at most four points a pixel column";
    EXPECT_GE(line.size(), r.width() - 2);
    const MarketPoint &first = plot->data().points.first();
    const MarketPoint &last = plot->data().points.last();
    EXPECT_EQ(line.first(), QPointF(plot->xFor(first.ts), plot->yFor(first.close)));
    EXPECT_EQ(line.last(), QPointF(plot->xFor(last.ts), plot->yFor(last.close)));

    // The plot paints the reduced series: every one of its vertices, and the line's colour at its end.
    ASSERT_TRUE(test::eventually([&] { return plot->lastVertexCount() == line.size(); }));
    const QImage picture = plot->grab().toImage();
    const QColor tint = Theme::color(plot->data().tint);
    const QPoint end = line.last().toPoint();
    const qreal dpr = picture.devicePixelRatio();
    bool inked = false;
    for (int dx = -3; dx <= 0 && !inked; ++dx)
        for (int dy = -3; dy <= 3 && !inked; ++dy) {
            const QColor c = picture.pixelColor(QPoint(end.x() + dx, end.y() + dy) * dpr);
            inked = std::abs(c.red() - tint.red()) + std::abs(c.green() - tint.green()) + std::abs(c.blue() - tint.blue()) < 40;
        }
    EXPECT_TRUE(inked) << "no line drawn at the series' end";
}

TEST_F(PortfolioPage, SheetsGiveTheFocusBackAndTitlesAndCardsAreWhatTheySeem)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage();
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 12, 1590)));
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 3; }));

    // Headings: the page's title and its section titles.
    auto *title = shell->findChild<QLabel *>(QStringLiteral("pageTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(HeadingRole::isHeading(title));
    for (RuledSection *section : view->findChildren<RuledSection *>())
        EXPECT_TRUE(HeadingRole::isHeading(section->titleLabel())) << section->titleLabel()->text().toStdString();
    // An index card is a button to a screen reader, and its press opens the chart.
    ASSERT_FALSE(view->indexTape()->cards().isEmpty());
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(view->indexTape()->cards().first());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::Button);
    ASSERT_TRUE(card->actionInterface());
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(view->chartSheet());
    EXPECT_EQ(view->chartSheet()->holding().id, QStringLiteral("i:NSE:NIFTY 50"));
    // The sheets' titles are headings too.
    EXPECT_TRUE(HeadingRole::isHeading(view->chartSheet()->findChild<QLabel *>(QStringLiteral("chart.symbol"))));
    view->openImport();
    EXPECT_TRUE(HeadingRole::isHeading(view->importSheet()->findChild<QLabel *>(QStringLiteral("importSheet.title"))));
    view->importSheet()->reject();
    view->chartSheet()->close();
    ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));

    // A screen reader's press moves no focus to the card, yet Escape on the chart gives the focus back to the card.
    QWidget *indexCard = view->indexTape()->cards().first();
    ASSERT_TRUE(test::focusByKeyboard(view->holdingsTable()->view()));
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(view->chartSheet());
    ASSERT_TRUE(test::eventually(
        [&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == view->chartSheet(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr || !view->chartSheet()->isVisible(); }));
    // The window manager hands activation back to the window under the sheet.
    indexCard->window()->activateWindow();
    QApplication::setActiveWindow(indexCard->window());
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == indexCard; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
    ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));

    // The price chart from the table by keyboard, and back to the table.
    QTableView *grid = view->holdingsTable()->view();
    expectKeyboardSheetTrip(
        {grid, [&]() -> QWidget * { return view->chartSheet(); },
         [](QWidget *sheet) { return sheet->focusWidget(); },
         [&] {
             grid->setCurrentIndex(view->holdingsTable()->model()->index(0, HoldingsModel::holding));
             QTest::keyClick(grid, Qt::Key_Return);
         }},
        QStringLiteral("price chart"));
    // Import CSV, and back to its button.
    expectKeyboardSheetTrip({view->importButton(), [&]() -> QWidget * { return view->importSheet(); },
                             [&](QWidget *) -> QWidget * { return view->importSheet()->editor(); }},
                            QStringLiteral("import"));
}

// A portfolio of many holdings (a total in crores, a page that scrolls) in the default and the smallest window at
// 100 % and 200 %, light and dark: the total card, the allocation bar and everything else stay inside the page
// column, clear of the scroll bar, with their right edge on screen; a total too wide for the card at its full
// size is drawn smaller, whole.
TEST_F(PortfolioPage, ALargePortfolioStaysInsideThePageColumnAtEveryZoom)
{
    openPage();
    QJsonArray holdings;
    for (int i = 0; i < 60; ++i)
        holdings.append(holdingJson(100 + i, QStringLiteral("HOLDING%1").arg(i), 98765.4 + i * 1111));
    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(holdings, QJsonArray{indexJson("NSE:NIFTY 50", "Nifty 50", 25910)})));
    struct Window { int width; int height; double zoom; };
    const Window windows[] = {{1320, 840, 2.0}, {1040, 680, 2.0}, {1320, 840, 1.0}, {1040, 680, 1.0}};
    for (const bool dark : {true, false}) {
        testing::ScopedDesktop desktop(/*reduceMotion=*/true);
        desktop.setDark(dark);
        AppStyle::apply();
        for (const Window &w : windows) {
            PageZoom zoom(w.zoom);
            const QString where = QStringLiteral("large-%1-%2x%3-%4").arg(dark ? "dark" : "light").arg(w.width).arg(w.height)
                                      .arg(w.zoom > 1.5 ? 200 : 100);
            SCOPED_TRACE(where.toStdString());
            rebuildPage(QSize(w.width - std::max(210, UiScale::scaled(230)), w.height));
            ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
            ASSERT_TRUE(test::eventually([&] { return view->overviewHeader()->holdingsValue()->text() == QStringLiteral("60"); }));
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("portfolioScroll"));
            ASSERT_TRUE(scroll);
            EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the page scrolls";
            const QRect visible(scroll->viewport()->mapTo(host.get(), QPoint()), scroll->viewport()->size());
            for (QWidget *part : {static_cast<QWidget *>(view->overviewHeader()), static_cast<QWidget *>(view->allocationBar())}) {
                const QRect box(part->mapTo(host.get(), QPoint()), part->size());
                EXPECT_LE(box.right(), visible.right()) << part->objectName().toStdString() << " runs past the visible page";
            }
            EXPECT_TRUE(noClippedText(host.get(), where));
            for (QLabel *total : view->overviewHeader()->findChildren<QLabel *>(QStringLiteral("total.amount")))
                EXPECT_LE(total->sizeHint().width(), total->width()) << total->text().toStdString();
            shot(*host, QStringLiteral("page-") + where);
        }
    }
    AppStyle::apply();
}

// The arrows walk the rows of a table longer than the smallest window (1,040 × 680) at 100 % and 200 %: the table
// scrolls with the page, and the page follows the current row, Down to the last and Up to the first, as it follows
// Tab. A move between rows in view scrolls nothing. Whatever key moves the row (the arrows, the page keys, Home and
// End with or without Ctrl, typing a symbol), pressed again and again past either end, the current row stays in view:
// the page never scrolls on without it. A page key moves by what the page shows, not by the whole table.
TEST_F(PortfolioPage, TheArrowsKeepTheCurrentHoldingInView)
{
    openPage();
    constexpr int rows = 24;
    QJsonArray holdings;
    for (int i = 0; i < rows; ++i)
        holdings.append(holdingJson(100 + i, QStringLiteral("HOLDING%1").arg(i), 1000 + i));
    scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(holdings)));
    for (const double zoomed : {1.0, 2.0}) {
        PageZoom zoom(zoomed);
        SCOPED_TRACE(zoomed > 1.5 ? "200 %" : "100 %");
        rebuildPage(QSize(1040 - std::max(210, UiScale::scaled(230)), 680));
        ASSERT_TRUE(test::eventually(
            [&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == rows; }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("portfolioScroll"));
        ASSERT_TRUE(scroll);
        QTableView *grid = view->holdingsTable()->view();
        // The current row's top and bottom in the page's visible area.
        const auto placeOfCurrent = [&] {
            const QRect cell = grid->visualRect(grid->currentIndex());
            const QPoint top = grid->viewport()->mapTo(scroll->viewport(), cell.topLeft());
            return std::pair(top.y(), top.y() + cell.height());
        };
        const auto inView = [&](const char *key) -> ::testing::AssertionResult {
            const auto [top, bottom] = placeOfCurrent();
            if (top >= 0 && bottom <= scroll->viewport()->height())
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << key << " to row " << grid->currentIndex().row() << ": its top at y = "
                                                 << top << ", its bottom at " << bottom << " in a page area "
                                                 << scroll->viewport()->height() << " px high";
        };
        ASSERT_TRUE(focusByKeyboard(grid));
        ASSERT_EQ(grid->currentIndex().row(), 0);
        EXPECT_TRUE(inView("Tab"));
        const int atRest = scroll->verticalScrollBar()->value();
        QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_EQ(grid->currentIndex().row(), 1);
        EXPECT_TRUE(inView("Down"));
        EXPECT_EQ(scroll->verticalScrollBar()->value(), atRest) << "the second row was in view: nothing scrolls";
        for (int row = 2; row < rows; ++row) {
            QTest::keyClick(grid, Qt::Key_Down);
            ASSERT_EQ(grid->currentIndex().row(), row);
            EXPECT_TRUE(inView("Down"));
        }
        EXPECT_GT(scroll->verticalScrollBar()->value(), atRest) << "the page followed the rows down";
        shot(*host, zoomed > 1.5 ? QStringLiteral("last-holding-by-keyboard-200") : QStringLiteral("last-holding-by-keyboard"));
        for (int row = rows - 2; row >= 0; --row) {
            QTest::keyClick(grid, Qt::Key_Up);
            ASSERT_EQ(grid->currentIndex().row(), row);
            EXPECT_TRUE(inView("Up"));
        }

        // Each key from the row it starts on, pressed past the end it goes to: the row it ends on, in view at every
        // press. The last is a symbol typed on the last row, which the search finds from the top.
        struct Presses
        {
            const char *name;
            int key; // none: `typed` is typed, a key at a time
            const char *typed;
            int from;
            int times;
            int lands;
        };
        const Presses table[] = {
            {"Down past the last row", Qt::Key_Down, "", rows - 3, 40, rows - 1},
            {"Up past the first row", Qt::Key_Up, "", 2, 40, 0},
            {"Right on the last row", Qt::Key_Right, "", rows - 1, 12, rows - 1},
            {"Left on the first row", Qt::Key_Left, "", 0, 12, 0},
            {"PageDown past the last row", Qt::Key_PageDown, "", 0, 12, rows - 1},
            {"PageUp past the first row", Qt::Key_PageUp, "", rows - 1, 12, 0},
            {"End on the last row, again", Qt::Key_End, "", rows - 1, 3, rows - 1},
            {"Home on the first row, again", Qt::Key_Home, "", 0, 3, 0},
            {"Ctrl+End, again", (Qt::Key_End | Qt::CTRL).toCombined(), "", 0, 3, rows - 1},
            {"Ctrl+Home, again", (Qt::Key_Home | Qt::CTRL).toCombined(), "", rows - 1, 3, 0},
            {"HOLDING1 typed on the last row", 0, "HOLDING1", rows - 1, 1, 1},
        };
        // The letters make one search however slowly a loaded machine delivers them.
        const int interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(60000);
        for (const Presses &p : table) {
            SCOPED_TRACE(p.name);
            grid->setCurrentIndex(view->holdingsTable()->model()->index(p.from, HoldingsModel::holding));
            ASSERT_TRUE(inView("the start"));
            for (int i = 0; i < p.times; ++i) {
                if (p.key)
                    QTest::keyClick(grid, Qt::Key(p.key & ~Qt::KeyboardModifierMask),
                                    Qt::KeyboardModifiers(p.key & Qt::KeyboardModifierMask));
                for (const char *letter = p.typed; *letter; ++letter) {
                    QTest::keyClick(grid, *letter);
                    ASSERT_TRUE(inView(p.name)) << "typed " << letter - p.typed + 1 << " letters";
                }
                ASSERT_TRUE(inView(p.name)) << "press " << i + 1;
            }
            EXPECT_EQ(grid->currentIndex().row(), p.lands);
            EXPECT_TRUE(grid->hasFocus());
        }
        QApplication::setKeyboardInputInterval(interval);

        // A page key moves by about what the page shows of the table: more than a row, less than all of them.
        grid->setCurrentIndex(view->holdingsTable()->model()->index(0, HoldingsModel::holding));
        QTest::keyClick(grid, Qt::Key_PageDown);
        const int paged = grid->currentIndex().row();
        EXPECT_GT(paged, 1);
        EXPECT_LT(paged, rows - 1);
        EXPECT_LE(paged * grid->rowHeight(0), scroll->viewport()->height()) << "a page key skips rows never shown";
        EXPECT_TRUE(inView("PageDown"));
        QTest::keyClick(grid, Qt::Key_PageUp);
        EXPECT_EQ(grid->currentIndex().row(), 0);

        // The user scrolls the page away from the row and goes to another window; coming back gives the table its
        // focus again and leaves the page where the user took it.
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), quorvanta::test::kHungAfterMs));
        ASSERT_TRUE(grid->hasFocus());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const int scrolledTo = scroll->verticalScrollBar()->value();
        ASSERT_GT(scrolledTo, 0);
        ASSERT_FALSE(inView("the page scrolled away"));
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        QApplication::setActiveWindow(&elsewhere);
        ASSERT_TRUE(test::eventually([&] { return QApplication::activeWindow() == &elsewhere; }));
        host->activateWindow();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(test::eventually([&] { return grid->hasFocus(); }));
        QApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolledTo) << "the window given back scrolled the page";
    }
}

TEST_F(PortfolioPage, EveryTabAndSheetFitsAndIsWalkedByTheKeyboard)
{
    const double t0 = double(marketMorning().addSecs(-3600).toSecsSinceEpoch());
    openPage();
    scriptRoute(QStringLiteral("GET /market/chart"), reply(chartJson(QStringLiteral("5minute"), t0, 12, 1590)));
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    // The page's area in the smallest window, and in the default and the smallest window at 200 %.
    const auto rebuild = [&](QSize page) { rebuildPage(page); };
    forEachLook({{"small", 1.0, QSize(820, 620)}, {"200", 2.0, QSize(1100, 780)}, {"small-200", 2.0, QSize(820, 620)}},
                rebuild, [&](const QString &mode, const Look &) {
            ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            for (AssetClassTab tab : AssetClassTabs::all()) {
                view->setTab(tab);
                // The tab's content is up and what it loads on showing (the activity's pages) has come.
                ASSERT_TRUE(test::eventually([&] { return view->contentKind() != PortfolioRules::TabContent::skeleton; }));
                EXPECT_TRUE(controlCalls.awaitQuiet()) << "what the tab loads never came";
                const QString where = AssetClassTabs::rawValue(tab) + QLatin1Char('-') + mode;
                shot(*host, QStringLiteral("page-") + where);
                EXPECT_TRUE(noClippedText(host.get(), where));
                if (tab == AssetClassTab::equities) {
                    // The total card stays inside the page's visible width.
                    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("portfolioScroll"));
                    const QRect visible(scroll->viewport()->mapTo(host.get(), QPoint()), scroll->viewport()->size());
                    const QRect card(view->overviewHeader()->mapTo(host.get(), QPoint()), view->overviewHeader()->size());
                    EXPECT_LE(card.right(), visible.right()) << where.toStdString() << ": the total card runs past the edge";
                }
                ASSERT_TRUE(focusByKeyboard(view->toggle()->segment(tab))) << where.toStdString();
                EXPECT_TRUE(tabsThroughInReadingOrder(host.get(), where));
            }
            view->setTab(AssetClassTab::equities);
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            // Its sheets, as the keyboard meets them.
            view->openImport();
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            EXPECT_TRUE(noClippedText(view->importSheet(), QStringLiteral("import-") + mode));
            EXPECT_TRUE(tabsThroughInReadingOrder(view->importSheet(), QStringLiteral("import-") + mode));
            shot(*view->importSheet(), QStringLiteral("import-") + mode);
            view->importSheet()->reject();
            view->openChart(ChartSubject::fromHolding(state->portfolio().portfolioOverview->holdings.first()));
            PriceChartSheet *sheet = view->chartSheet();
            ASSERT_TRUE(test::eventually([&] { return sheet->area() == PriceChartSheet::Area::plot; }));
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            EXPECT_TRUE(noClippedText(sheet, QStringLiteral("chart-") + mode));
            ASSERT_TRUE(focusByKeyboard(sheet->rangeButton(ChartRange::d1)));
            EXPECT_TRUE(tabsThroughInReadingOrder(sheet, QStringLiteral("chart-") + mode));
            shot(*sheet, QStringLiteral("chart-sheet-") + mode);
            sheet->close();
            ASSERT_TRUE(test::eventually([&] { return view->chartSheet() == nullptr; }));
        });
}

// In market hours every poll brings new prices, totals, gains and a new clock. When no figure needs another
// width, the page is repainted where the figures changed and nothing is laid out again (before, every changed
// text laid out the whole page several times over); a figure that needs more room is laid out and shown whole.
TEST_F(PortfolioPage, ALivePollOfFiguresOfTheSameWidthLaysNothingOutAgain)
{
    // Only the market's figures and the price time move; cost and quantity stay.
    auto livePoll = [](double infy, double tcs, int second) {
        const double asOf = marketMorning().addSecs(second).toSecsSinceEpoch();
        QJsonArray holdings;
        for (const auto &[id, symbol, price] : {std::tuple(11, "INFY", infy), std::tuple(12, "TCS", tcs)}) {
            QJsonObject h = holdingJson(id, QString::fromLatin1(symbol), price, QStringLiteral("equity"), asOf);
            h.insert(QStringLiteral("avg_cost"), 1000.0);
            h.insert(QStringLiteral("cost"), 10000.0);
            h.insert(QStringLiteral("gain"), price * 10 - 10000.0);
            h.insert(QStringLiteral("gain_pct"), (price * 10 - 10000.0) / 100.0);
            holdings.append(h);
        }
        return reply(overviewJson(holdings));
    };
    openPage(60000, [&] { scriptRoute(QStringLiteral("GET /portfolio/overview"), livePoll(1595, 4100, 1)); });
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 2; }));
    auto totalLabel = [&] { return view->overviewHeader()->findChild<QLabel *>(QStringLiteral("total.amount")); };
    // The clock has shown its digits of every width once (a proportional face), as a minute of polls does.
    for (int second = 2; second <= 9; ++second) {
        scriptRoute(QStringLiteral("GET /portfolio/overview"), livePoll(1596, 4100, second));
        awaitTask(state->loadPortfolioOverview(true));
    }
    ASSERT_TRUE(quorvanta::test::layoutsSettled());

    struct Poll { double infy; double tcs; int second; };
    for (const Poll &poll : {Poll{1601.5, 4107.25, 10}, Poll{1599.0, 4093.5, 11}, Poll{1612.75, 4111.0, 12}}) {
        EventWatch requests(host.get(), QEvent::LayoutRequest, EventWatch::Scope::within);
        scriptRoute(QStringLiteral("GET /portfolio/overview"), livePoll(poll.infy, poll.tcs, poll.second));
        awaitTask(state->loadPortfolioOverview(true));
        // Whatever the poll's repaint sets off has run: a layout request it posts is counted.
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_EQ(view->holdingsTable()->model()->holdingAt(0).price, poll.infy) << "the poll was shown";
        EXPECT_EQ(view->statusLabel()->text(),
                  PortfolioRules::liveStatus(state->portfolio().portfolioOverview, pageClock.now())->text)
            << "the status line's clock, from the counts made where the poll was decoded";
        EXPECT_EQ(requests.receivers, QStringList()) << poll.second;
    }
    const QString before = totalLabel()->text();

    // A total with one more digit needs more room: laid out again, and shown whole.
    scriptRoute(QStringLiteral("GET /portfolio/overview"), livePoll(9612.75, 4111.0, 13));
    awaitTask(state->loadPortfolioOverview(true));
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    QLabel *total = totalLabel();
    EXPECT_NE(total->text(), before);
    EXPECT_GT(total->text().size(), before.size());
    EXPECT_GE(total->width(), total->fontMetrics().horizontalAdvance(total->text()));
    EXPECT_TRUE(noClippedText(host.get(), QStringLiteral("wider total")));
}

// The accessible names of a list's items, in order, as a screen reader meeting the list now gets them.
QStringList accessibleItems(QWidget *list, QAccessible::Role role = QAccessible::ListItem)
{
    QStringList out;
    // Items read before are kept by place, and the offscreen platform runs no reader to tell them of rows that came
    // since: the list is met afresh.
    if (QAccessibleInterface *kept = QAccessible::queryAccessibleInterface(list))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(kept));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    if (!iface)
        return out;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *item = iface->child(i);
        if (item && item->role() == role)
            out << item->text(QAccessible::Name);
    }
    return out;
}

// Holdings the core could not classify arrive with an overview into a page on screen, hundreds of them. They come
// with a few layouts of the page whatever their number (a row shown on its own once laid the whole page out again,
// and a launch at 20,000 holdings froze for over a second), and later overviews update the rows in place: a known
// holding keeps its row, new ones come in where they stand, vanished ones leave, one that moved is moved, and a
// row whose value changed is measured again on its own.
TEST_F(PortfolioPage, UnclassifiedRowsArriveWithOneLayoutWhateverTheirNumber)
{
    const QString reason = QStringLiteral("Sovereign gold bonds have no chart source on this plan, so the value shown is "
                                          "the last one imported.");
    auto unclassified = [&](qint64 id, bool withReason, double price) {
        QJsonObject h = holdingJson(id, QStringLiteral("UNL%1").arg(id), price, QStringLiteral("unknown"));
        h.insert(QStringLiteral("chart_provider"), QStringLiteral("none"));
        if (withReason)
            h.insert(QStringLiteral("chart_reason"), reason);
        if (id % 5 == 0)
            h.remove(QStringLiteral("market_value"));
        return h;
    };
    // The ids in the order the core lists them; UNL1001's price is `price`.
    auto overview = [&](const QList<qint64> &ids, double price = 101) {
        QJsonArray holdings = fourHoldings();
        for (qint64 id : ids)
            holdings.append(unclassified(id, id % 2 == 0, id == 1001 ? price : 100 + id % 7));
        return reply(overviewJson(holdings));
    };
    auto range = [](qint64 first, int count) {
        QList<qint64> ids;
        for (int n = 0; n < count; ++n)
            ids << first + n;
        return ids;
    };
    openPage();
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable() && view->holdingsTable()->model()->rowCount() == 3; }));
    SimpleRows *rows = view->unclassifiedRows();
    ASSERT_TRUE(rows);
    EXPECT_FALSE(rows->isVisible()) << "no unclassified holdings, no section";
    SimpleRowsModel *model = rows->model();
    auto *panel = view->findChild<QWidget *>(QStringLiteral("equitiesPanel"));
    ASSERT_TRUE(panel);
    QSignalSpy resets(model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    auto ids = [&] {
        QList<qint64> out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r).data(SimpleRowsModel::IdRole).toLongLong();
        return out;
    };
    // The rows of UNL1001 and UNL1003, from their first overview on.
    QPersistentModelIndex kept, third;

    struct Case
    {
        const char *name;
        QList<qint64> ids;
        double price;
        // The signals the model gives, as [first, last] row runs, and whether rows are moved.
        QList<std::pair<int, int>> inserted, removed;
        bool moves;
        QList<std::pair<int, int>> changed;
        // The texts measured on one line: new rows' symbols and amounts, new reasons, changed amounts.
        int measures;
    };
    // A reason is wrapped once for each width of the text column the page's layout asks the rows about: the list's
    // own width, its narrowest, and the page's size hint, which shifts while the other sections take their new
    // figures (how many of those passes a load runs through is up to the event loop). Every unclassified row
    // here shares one reason, two text columns wide (with a value and with a dash): a few widths make a few
    // wraps, a row wrapping its own reason would make thirty or more.
    constexpr int kMostWraps = 2 * 6;
    const QList<qint64> hundred = range(1000, 120);
    QList<qint64> swapped = hundred;
    swapped.swapItemsAt(3, 7);
    QList<qint64> withoutSome = swapped;
    withoutSome.remove(10, 5);
    const Case cases[] = {
        {"first", range(1000, 60), 101, {{0, 59}}, {}, false, {}, 2 * 60 + 1},
        {"more", hundred, 101, {{60, 119}}, {}, false, {}, 2 * 60},
        {"one ahead of all", QList<qint64>{900} + hundred, 101, {{0, 0}}, {}, false, {}, 2},
        {"the one ahead gone", hundred, 101, {}, {{0, 0}}, false, {}, 0},
        {"the same again", hundred, 101, {}, {}, false, {}, 0},
        {"a value moved", hundred, 102, {}, {}, false, {{1, 1}}, 1},
        {"two swapped", swapped, 102, {}, {}, true, {}, 0},
        {"some gone", withoutSome, 102, {}, {{10, 14}}, false, {}, 0},
    };
    QList<qint64> before;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (QSignalSpy *spy : {&resets, &inserted, &removed, &moved, &changed})
            spy->clear();
        const int measuredBefore = rows->measuredTexts();
        const int wrappedBefore = rows->wrappedTexts();
        EventWatch layouts(panel, QEvent::LayoutRequest);
        scriptRoute(QStringLiteral("GET /portfolio/overview"), overview(c.ids, c.price));
        awaitTask(state->loadPortfolioOverview(true));
        ASSERT_TRUE(test::eventually([&] { return ids() == c.ids && rows->isVisible(); }));
        // Whatever the list would do on a later turn of the loop has been done.
        quorvanta::test::settle();
        if (!kept.isValid()) {
            kept = model->index(1);
            third = model->index(3);
        }

        // In place: never reset, only what came, went or moved is announced, and only rows whose texts changed.
        EXPECT_EQ(resets.count(), 0);
        auto spans = [](const QSignalSpy &spy, int firstArg, int lastArg) {
            QList<std::pair<int, int>> out;
            for (const QList<QVariant> &args : spy) {
                if (args.at(firstArg).canConvert<QModelIndex>())
                    out.append({args.at(firstArg).toModelIndex().row(), args.at(lastArg).toModelIndex().row()});
                else
                    out.append({args.at(firstArg).toInt(), args.at(lastArg).toInt()});
            }
            return out;
        };
        EXPECT_EQ(spans(inserted, 1, 2), c.inserted);
        EXPECT_EQ(spans(removed, 1, 2), c.removed);
        EXPECT_EQ(!moved.isEmpty(), c.moves);
        EXPECT_EQ(spans(changed, 0, 1), c.changed);
        ASSERT_TRUE(kept.isValid() && third.isValid()) << "the row of a holding still listed was dropped";
        EXPECT_EQ(kept.data(SimpleRowsModel::IdRole).toLongLong(), 1001);
        EXPECT_EQ(third.data(SimpleRowsModel::IdRole).toLongLong(), 1003);
        // A row is measured when its texts are new, not at every overview, and its reason is wrapped at a few
        // widths whatever the number of rows; the page is laid out a few times whatever the number of rows (the
        // section's first showing moves the page's scroll bar as well), and not at all when no row's height
        // changed.
        EXPECT_EQ(rows->measuredTexts() - measuredBefore, c.measures);
        EXPECT_LE(rows->wrappedTexts() - wrappedBefore, kMostWraps);
        if (c.ids == before) {
            EXPECT_EQ(rows->wrappedTexts(), wrappedBefore);
        }
        EXPECT_LE(layouts.count, 8);
        if (c.ids == before) {
            EXPECT_EQ(layouts.count, 0);
        }
        before = c.ids;

        // The list is exactly as tall as its rows, each under the one before, and never scrolls.
        QListView *list = rows->view();
        ASSERT_EQ(list->height(), rows->height());
        int y = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QRect at = list->visualRect(model->index(r));
            ASSERT_EQ(at.top(), y) << r;
            ASSERT_EQ(at.height(), rows->rowHeight(r, rows->width())) << r;
            y += at.height();
        }
        EXPECT_EQ(y, rows->height());
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);

        // What the section shows and tells a screen reader.
        const QStringList texts = rows->rowTexts();
        ASSERT_EQ(texts.size(), c.ids.size());
        EXPECT_TRUE(texts.first().startsWith(QStringLiteral("UNL%1 ").arg(c.ids.first()))) << texts.first().toStdString();
        const QStringList items = accessibleItems(list);
        ASSERT_EQ(items.size(), c.ids.size());
        for (int r = 0; r < items.size(); ++r)
            ASSERT_TRUE(items[r].startsWith(QStringLiteral("UNL%1, ").arg(c.ids[r]))) << items[r].toStdString();
    }
    const QStringList items = accessibleItems(rows->view());
    const int at1000 = int(ids().indexOf(1000));
    const int at1001 = int(ids().indexOf(1001));
    EXPECT_EQ(items.at(at1000), QStringLiteral("UNL1000, ") + reason + QStringLiteral(", \u2014")) << "no value, a dash";
    EXPECT_EQ(items.at(at1001), QStringLiteral("UNL1001, \u20b91,020.00")) << "no reason, no reason part";
    EXPECT_EQ(rows->view()->focusPolicy(), Qt::NoFocus) << "rows to read, not a stop of the Tab key";

    // The wheel over the rows is left to the page's scroll area (Qt hands a wheel turn a widget leaves to the one
    // holding it): the list never keeps a turn for itself.
    QWidget *under = rows->view()->viewport();
    const QPointF at(under->width() / 2.0, 10);
    for (const int delta : {-120, 120}) {
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
        EXPECT_FALSE(wheel.isAccepted()) << delta;
    }
    EXPECT_EQ(rows->view()->verticalScrollBar()->value(), 0);
}

// The Unclassified and Cash Balances sections, pictured in light and dark at 100 % and 200 %, in a wide and a
// narrow page: the reason under a symbol wraps in a narrow page, every row ends with its hairline.
TEST_F(PortfolioPage, PicturesOfTheUnclassifiedAndCashSections)
{
    QJsonArray holdings = fourHoldings();
    QJsonObject usd = holdingJson(15, QStringLiteral("CASH-USD"), 1, QStringLiteral("cash"));
    usd.insert(QStringLiteral("currency"), QStringLiteral("USD"));
    usd.insert(QStringLiteral("price_currency"), QStringLiteral("USD"));
    usd.insert(QStringLiteral("qty"), 1250.5);
    holdings.append(usd);
    auto unclassified = [](qint64 id, const QString &symbol, const char *reason, bool valued) {
        QJsonObject h = holdingJson(id, symbol, 5926, QStringLiteral("unknown"));
        h.insert(QStringLiteral("chart_provider"), QStringLiteral("none"));
        if (reason)
            h.insert(QStringLiteral("chart_reason"), QString::fromUtf8(reason));
        if (!valued)
            h.remove(QStringLiteral("market_value"));
        return h;
    };
    holdings.append(unclassified(150, QStringLiteral("SGB-2031"),
                                 "Sovereign gold bonds have no chart source on this plan, so the value shown is the last "
                                 "one imported from the statement.",
                                 true));
    holdings.append(unclassified(151, QStringLiteral("PRIVATE-REIT"), nullptr, true));
    holdings.append(unclassified(152, QStringLiteral("UNLISTED-CO"), "No price source.", false));
    openPage(60000, [&] { scriptRoute(QStringLiteral("GET /portfolio/overview"), reply(overviewJson(holdings))); });
    std::map<QString, int> reasonRow; // the height of the row with the long reason, per size
    const auto rebuild = [&](QSize page) { rebuildPage(page); };
    forEachLook({{"wide-100", 1.0, QSize(1100, 780)}, {"narrow-100", 1.0, QSize(560, 620)},
                 {"wide-200", 2.0, QSize(1100, 780)}, {"narrow-200", 2.0, QSize(820, 620)}},
                rebuild, [&](const QString &where, const Look &look) {
            SCOPED_TRACE(where.toStdString());
            ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
            ASSERT_TRUE(test::eventually([&] { return view->unclassifiedRows() && view->unclassifiedRows()->isVisible(); }));
            quorvanta::test::settle();
            SimpleRows *rows = view->unclassifiedRows();
            EXPECT_EQ(rows->rowTexts().size(), 3);
            EXPECT_EQ(rows->height(), rows->heightForWidth(rows->width())) << "as tall as its rows";
            reasonRow[QString::fromLatin1(look.name)] = rows->view()->visualRect(rows->model()->index(0)).height();
            shot(*rows->parentWidget(), QStringLiteral("unclassified-") + where);
            view->setTab(AssetClassTab::cash);
            ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::cash));
            quorvanta::test::settle();
            EXPECT_EQ(view->cashRows()->rowTexts(), (QStringList{QStringLiteral("INR \u20b910.00"), QStringLiteral("USD $1,250.50")}));
            EXPECT_EQ(accessibleItems(view->cashRows()->view()),
                      (QStringList{QStringLiteral("INR, \u20b910.00"), QStringLiteral("USD, $1,250.50")}));
            EXPECT_EQ(view->cashRows()->height(), view->cashRows()->heightForWidth(view->cashRows()->width()));
            shot(*view->cashRows()->parentWidget(), QStringLiteral("cash-section-") + where);
        });
    // The long reason takes more lines in the narrow page than in the wide one, at either zoom.
    EXPECT_GT(reasonRow["narrow-100"], reasonRow["wide-100"]);
    EXPECT_GT(reasonRow["narrow-200"], reasonRow["wide-200"]);
}

TEST_F(PortfolioPage, PollsThatBringTheSameOverviewTellAReaderNothing)
{
    openPage(/*pollMs=*/100);
    ASSERT_TRUE(waitForKind(PortfolioRules::TabContent::equities));
    ASSERT_TRUE(test::eventually([&] { return view->holdingsTable()->model()->rowCount() == 3; }));
    ASSERT_TRUE(test::layoutsSettled());
    test::AccessibleEvents events;
    // Polls of the page's own and of the state's, each answered with what the page shows already.
    const qsizetype polled = countOf(QStringLiteral("GET /portfolio/overview"));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(awaitTask(state->refresh()));
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /portfolio/overview"), polled + 4));
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(events.spoken(host.get()), QStringList());

    // A holding's price that moves is still told.
    scriptRoute(QStringLiteral("GET /portfolio/overview"),
                reply(overviewJson(fourHoldings(1602.0), QJsonArray{indexJson("NSE:NIFTY 50", "Nifty 50", 25910)})));
    ASSERT_TRUE(test::eventually([&] { return !events.spoken(host.get()).isEmpty(); }));
}

TEST_F(PortfolioPage, ChartPollsThatBringTheSameChartTellAReaderNothing)
{
    PriceChartSheet *sheet = openHourChart();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::layoutsSettled());
    test::AccessibleEvents events;
    // The open chart asks for its tail again and again; the same hour comes back.
    const qsizetype asked = countOf(QStringLiteral("GET /market/chart"));
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /market/chart"), asked + 3));
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(events.spoken(sheet), QStringList());
}

} // namespace quorvanta::test
