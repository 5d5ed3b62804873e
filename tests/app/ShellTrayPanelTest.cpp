// The tray panel before the first state reply, its rows once the core has answered, and the index change text.

#include "ShellTestSupport.h"
#include "support/Eventually.h"

#include "app/shell/TrayPanel.h"

#include "app/kit/ElidedLabel.h"
#include "app/kit/Icons.h"
#include "app/kit/Sparkline.h"
#include "control/BridgeClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <limits>

namespace quorvanta::testing {

TEST(ShellTrayPanel, BeforeAnyStateShowsTheConnectionAndItsActions)
{
    ShellHarness shell;
    int opened = 0;
    int quits = 0;
    TrayPanel panel(*shell.app, TrayPanel::Actions{[&] { ++opened; }, [&] { ++quits; }});
    panel.show();
    QStringList texts;
    for (QLabel *label : panel.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("core offline")));
    EXPECT_TRUE(panel.findChild<QPushButton *>(QStringLiteral("trayRestartCore")));
    saveShot(panel, QStringLiteral("shell-tray-panel.png"));

    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("trayOpenWindow")), Qt::LeftButton);
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("trayQuit")), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(panel.width(), 320);
}

namespace {

QJsonObject holding(const char *symbol, const char *assetClass, std::optional<double> value, double dayChange,
                    const char *currency, const char *priceCurrency)
{
    QJsonObject h{{"symbol", symbol}, {"asset_class", assetClass}, {"day_change_pct", dayChange}};
    if (value)
        h.insert(QStringLiteral("market_value"), *value);
    if (currency)
        h.insert(QStringLiteral("currency"), currency);
    if (priceCurrency)
        h.insert(QStringLiteral("price_currency"), priceCurrency);
    return h;
}

QJsonObject index(const char *label, double price, std::optional<double> dayChange)
{
    QJsonObject i{{"spec", QString::fromLatin1(label).toUpper()},
                  {"label", label},
                  {"price", price},
                  {"prev_close", price * 0.99},
                  {"sparkline", QJsonArray{price * 0.98, price * 0.99, price}}};
    if (dayChange)
        i.insert(QStringLiteral("day_change_pct"), *dayChange);
    return i;
}

} // namespace

// Each currency group's day move and the research run are one element each for assistive tools; the tape's
// sparklines keep their size in points whatever the interface zoom.
TEST(ShellTrayPanel, RowsAreOneElementEachAndTheTapeKeepsItsSizeUnderZoom)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    ASSERT_TRUE(shell.fakeCore->isValid());
    const QJsonObject overview{
        {"ok", true},
        {"holdings", QJsonArray{
             // INR: 1000 up 1 % and 3000 down 1 %, a move of -0.5 % over 4000.
             holding("INFY", "equity", 1000, 1.0, "INR", "INR"),
             holding("HDFCBANK", "equity", 3000, -1.0, "INR", "INR"),
             // Priced in USD though held in INR: the USD group.
             holding("AAPL", "equity", 200, 2.5, "INR", "USD"),
             // No currency: the group of the empty key, first, in INR; worth nothing, so no move.
             holding("GOLDBEES", "etf", 0, 3.0, nullptr, nullptr),
             // Left out: cash, and holdings without a value.
             holding("CASH-INR", "cash", 5000, 1.0, "INR", "INR"),
             holding("TCS", "equity", std::nullopt, 4.0, "INR", "INR"),
         }},
        {"indices", QJsonArray{index("Nifty 50", 25910.05, 0.59), index("Sensex", 84818.13, std::nullopt),
                               index("Bank Nifty", 51000, -1.26), index("Midcap", 1000, 0.1)}}};
    shell.fakeCore->setScenario({{"control", QJsonObject{{"GET /portfolio/overview", QJsonObject{{"json", overview}}},
                                                         // The run stays on its first turn for a moment, then fails.
                                                         {"POST /research/advance",
                                                          QJsonObject{{"delay", 1.0}, {"status", 500}}}}}});
    ASSERT_TRUE(awaitTask(shell.app->startCore()));
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().state.has_value(); }));
    ASSERT_TRUE(awaitTask(shell.app->loadPortfolioOverview(false)));
    ASSERT_TRUE(shell.app->portfolio().portfolioOverview.has_value());

    TrayPanel panel(*shell.app, {});
    panel.show();

    QStringList dayMoves;
    for (const QWidget *row : panel.findChildren<QWidget *>(QStringLiteral("trayDayMoveRow")))
        dayMoves << row->accessibleName();
    EXPECT_EQ(dayMoves, (QStringList{QStringLiteral("Day move +0.00 percent over \u20B90.00 valued"),
                                     QStringLiteral("Day move -0.50 percent over \u20B94,000.00 valued"),
                                     QStringLiteral("Day move +2.50 percent over $200.00 valued")}));

    for (const double zoom : {1.0, 1.5}) {
        UiScale::setForTesting(zoom);
        TrayPanel zoomed(*shell.app, {});
        zoomed.show();
        const auto sparklines = zoomed.findChildren<Sparkline *>(QStringLiteral("trayTapeSparkline"));
        EXPECT_EQ(sparklines.size(), 3) << "the first three indices";
        for (const Sparkline *spark : sparklines)
            EXPECT_EQ(spark->size(), QSize(56, 14)) << "not scaled by a zoom of " << zoom;
    }
    UiScale::resetForTesting();
    QStringList tape;
    for (const QWidget *row : panel.findChildren<QWidget *>(QStringLiteral("trayTapeRow")))
        tape << row->accessibleName();
    EXPECT_EQ(tape, (QStringList{QStringLiteral("Nifty 50, 25,910.05, +0.6%"), QStringLiteral("Sensex, 84,818.13"),
                                 QStringLiteral("Bank Nifty, 51,000.00, \u22121.3%")}));

    // The rows shown now (a rebuild leaves the old ones hidden until they are deleted).
    const auto researchRow = [&]() -> QWidget * {
        for (QWidget *row : panel.findChildren<QWidget *>(QStringLiteral("trayResearchRow"))) {
            if (row->isVisibleTo(&panel))
                return row;
        }
        return nullptr;
    };
    EXPECT_FALSE(researchRow());
    // A new state of the same form (each poll brings a new uptime) leaves the rows as they are.
    const QPointer<QWidget> tapeRow = panel.findChild<QWidget *>(QStringLiteral("trayTapeRow"));
    ASSERT_TRUE(tapeRow);
    Q_EMIT shell.app->changed(AppState::Field::state);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tapeRow && tapeRow->isVisibleTo(&panel)) << "rebuilt for a state that shows nothing new";
    const int heightBefore = panel.height();
    QCoro::Task<> run = shell.app->runResearch(QStringLiteral("NSE:INFY"), 10);
    ASSERT_TRUE(test::eventually([&] { return researchRow() != nullptr; }));
    EXPECT_EQ(researchRow()->accessibleName().toStdU16String(), u"Researching NSE:INFY \u2014 step 1 of 10");
    // The open panel takes the new row's height by itself, at its fixed width; the line is cut at its end.
    EXPECT_GT(panel.height(), heightBefore);
    const QSize fitted = panel.size();
    panel.adjustSize();
    EXPECT_EQ(fitted, panel.size()) << "already fitted to its rows";
    EXPECT_EQ(fitted.width(), 320);
    const auto *line = researchRow()->findChild<ElidedLabel *>(QStringLiteral("trayResearchLine"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->elideMode(), Qt::ElideRight);
    EXPECT_EQ(line->displayedText(), line->text());
    saveShot(panel, QStringLiteral("shell-tray-panel-state.png"));
    EXPECT_TRUE(awaitTask(std::move(run), std::chrono::seconds(20)));
}

TEST(ShellTrayPanel, IndexChangeText)
{
    struct Case { double pct; const char16_t *text; };
    const Case cases[] = {{1.26, u"+1.3%"}, {-1.3, u"\u22121.3%"}, {0.0, u"+0.0%"}, {-0.0, u"+0.0%"},
                          {-0.04, u"\u22120.0%"}, {0.04, u"+0.0%"}, {-0.05, u"\u22120.1%"}, {0.05, u"+0.1%"},
                          {std::numeric_limits<double>::infinity(), u"\u2014"},
                          {std::numeric_limits<double>::quiet_NaN(), u"\u2014"}};
    for (const Case &c : cases)
        EXPECT_EQ(TrayPanel::indexChangeText(c.pct), QString::fromUtf16(c.text)) << c.pct;
}

// The day move's figure, arrow and colour, and a tape row's change and its colour, tell the same direction at the
// boundaries of rounding: a fall too small to show reads "-0.00%" with the falling arrow in the loss colour, no move
// "+0.00%" with the rising arrow in the flat colour.
TEST(ShellTrayPanel, FigureArrowAndColourAgreeAtTheBoundaries)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    ASSERT_TRUE(shell.fakeCore->isValid());
    ASSERT_TRUE(awaitTask(shell.app->startCore()));
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().state.has_value(); }));
    auto overview = [](double move) {
        const QJsonObject json{{"ok", true},
                               {"holdings", QJsonArray{holding("INFY", "equity", 1000, move, "INR", "INR")}},
                               {"indices", QJsonArray{index("Nifty 50", 25910.05, move)}}};
        return BridgeClient::decode<PortfolioOverview>(QJsonDocument(json).toJson()).value();
    };
    struct Case
    {
        double move;
        const char16_t *day;  // the day move's figure
        const char16_t *tape; // the tape row's change
        const char *arrow;
        ThemeColor color;
    };
    const Case cases[] = {
        {0.0, u"+0.00%", u"+0.0%", "arrow.up.right", ThemeColor::flat},
        {-0.0, u"+0.00%", u"+0.0%", "arrow.up.right", ThemeColor::flat},
        {-0.004, u"-0.00%", u"\u22120.0%", "arrow.down.right", ThemeColor::down},
        {-0.04, u"-0.04%", u"\u22120.0%", "arrow.down.right", ThemeColor::down},
        {-0.05, u"-0.05%", u"\u22120.1%", "arrow.down.right", ThemeColor::down},
        {0.004, u"+0.00%", u"+0.0%", "arrow.up.right", ThemeColor::up},
        {0.05, u"+0.05%", u"+0.1%", "arrow.up.right", ThemeColor::up},
    };
    shell.app->setPortfolioOverviewForTesting(overview(1.0));
    TrayPanel panel(*shell.app, {});
    panel.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.move);
        shell.app->setPortfolioOverviewForTesting(overview(c.move));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidget *dayRow = panel.findChild<QWidget *>(QStringLiteral("trayDayMoveRow"));
        const QWidget *tapeRow = panel.findChild<QWidget *>(QStringLiteral("trayTapeRow"));
        ASSERT_TRUE(dayRow && tapeRow);
        const QLabel *figure = nullptr;
        const QLabel *arrow = nullptr;
        for (const QLabel *label : dayRow->findChildren<QLabel *>()) {
            if (label->text().endsWith(u'%'))
                figure = label;
            else if (!label->pixmap().isNull())
                arrow = label;
        }
        ASSERT_TRUE(figure && arrow);
        EXPECT_EQ(figure->text(), QString::fromUtf16(c.day));
        EXPECT_EQ(figure->palette().color(QPalette::WindowText), Theme::color(c.color));
        const QPixmap expected =
            Icons::pixmap(QString::fromLatin1(c.arrow), 10, Theme::color(c.color), arrow->devicePixelRatioF());
        EXPECT_EQ(arrow->pixmap().toImage(), expected.toImage()) << "the " << c.arrow << " in the figure's colour";

        const QLabel *change = nullptr;
        for (const QLabel *label : tapeRow->findChildren<QLabel *>())
            if (label->text() == QString::fromUtf16(c.tape))
                change = label;
        ASSERT_TRUE(change) << tapeRow->accessibleName().toStdString();
        EXPECT_EQ(change->palette().color(QPalette::WindowText), Theme::color(c.color));
    }
}

// A poll that moves prices changes the figures of the rows on screen; only a new form (another currency) builds
// new rows.
TEST(ShellTrayPanel, ANewOverviewMovesTheFiguresOfTheRowsInPlace)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    ASSERT_TRUE(shell.fakeCore->isValid());
    ASSERT_TRUE(awaitTask(shell.app->startCore()));
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().state.has_value(); }));
    auto overview = [](double inrMove, double niftyMove, bool withUsd) {
        QJsonArray holdings{holding("INFY", "equity", 1000, inrMove, "INR", "INR")};
        if (withUsd)
            holdings.append(holding("AAPL", "equity", 200, 2.5, "INR", "USD"));
        const QJsonObject json{{"ok", true}, {"holdings", holdings}, {"indices", QJsonArray{index("Nifty 50", 25910.05, niftyMove)}}};
        return BridgeClient::decode<PortfolioOverview>(QJsonDocument(json).toJson()).value();
    };
    shell.app->setPortfolioOverviewForTesting(overview(1.0, 0.59, false));
    TrayPanel panel(*shell.app, {});
    panel.show();
    QPointer<QWidget> dayRow = panel.findChild<QWidget *>(QStringLiteral("trayDayMoveRow"));
    QPointer<QWidget> tapeRow = panel.findChild<QWidget *>(QStringLiteral("trayTapeRow"));
    ASSERT_TRUE(dayRow && tapeRow);
    EXPECT_EQ(dayRow->accessibleName(), QStringLiteral("Day move +1.00 percent over \u20B91,000.00 valued"));

    shell.app->setPortfolioOverviewForTesting(overview(-2.0, -1.26, false));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dayRow && tapeRow) << "the rows were rebuilt for new figures";
    EXPECT_TRUE(dayRow->isVisibleTo(&panel));
    EXPECT_EQ(dayRow->accessibleName(), QStringLiteral("Day move -2.00 percent over \u20B91,000.00 valued"));
    EXPECT_EQ(tapeRow->accessibleName(), QStringLiteral("Nifty 50, 25,910.05, \u22121.3%"));
    QStringList shownTexts;
    for (QLabel *label : dayRow->findChildren<QLabel *>())
        shownTexts << label->text();
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("-2.00%"))) << shownTexts.join(u'|').toStdString();

    // A second currency is a new form: its rows are built.
    shell.app->setPortfolioOverviewForTesting(overview(-2.0, -1.26, true));
    QStringList dayMoves;
    for (const QWidget *row : panel.findChildren<QWidget *>(QStringLiteral("trayDayMoveRow")))
        if (row->isVisibleTo(&panel))
            dayMoves << row->accessibleName();
    EXPECT_EQ(dayMoves, (QStringList{QStringLiteral("Day move -2.00 percent over \u20B91,000.00 valued"),
                                     QStringLiteral("Day move +2.50 percent over $200.00 valued")}));
}

} // namespace quorvanta::testing
