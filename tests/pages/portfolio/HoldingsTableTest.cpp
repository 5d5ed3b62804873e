// The holdings table on its own: the core's order whatever the header is clicked, the colours of missing figures,
// each row choosing its own layout, figures that always get the width they need (100 % and 200 %), the eased
// row hover, the selection's look over the page, the table as one keyboard stop and its keyboard row's ring round
// the whole row.

#include "../../app/FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "support/Contrast.h"
#include "support/AccessibleEvents.h"
#include "support/EventWatch.h"
#include "support/TestPaths.h"

#include <app/kit/AppStyle.h>
#include <app/kit/Icons.h>
#include <app/kit/PnlText.h>
#include <app/kit/Theme.h>
#include <pages/portfolio/HoldingsModel.h>
#include <pages/portfolio/HoldingsTable.h>
#include <pages/portfolio/PortfolioRules.h>
#include <state/UiScale.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QHash>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace quorvanta::test {

namespace {

EnrichedHolding tableHolding(qint64 id, const QString &symbol, double price)
{
    EnrichedHolding h;
    h.id = id;
    h.symbol = symbol;
    h.exchange = QStringLiteral("NSE");
    h.venue = QStringLiteral("kite");
    h.qty = 10;
    h.avg_cost = price * 0.9;
    h.currency = QStringLiteral("INR");
    h.assetClass = QStringLiteral("equity");
    h.price = price;
    h.priceCurrency = QStringLiteral("INR");
    h.marketValue = price * 10;
    h.hasCostBasis = true;
    h.gain = price;
    h.gainPct = 11.1;
    h.dayChangePct = 0.5;
    h.sparkline = {price * 0.99, price};
    h.sparkSpan = QStringLiteral("tape");
    return h;
}

// The table on the page's canvas, as the page shows it.
struct TableHost
{
    QWidget host;
    QPushButton *before;
    HoldingsTable *table;
    QPushButton *after;

    explicit TableHost(int width)
    {
        AppStyle::install();
        QPalette p = host.palette();
        p.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
        host.setPalette(p);
        host.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        before = new QPushButton(QStringLiteral("Before"), &host);
        table = new HoldingsTable(&host);
        after = new QPushButton(QStringLiteral("After"), &host);
        layout->addWidget(before);
        layout->addWidget(table);
        layout->addWidget(after);
        layout->addStretch(1);
        host.resize(width, 700);
        host.show();
    }

    void fill(const QList<EnrichedHolding> &holdings)
    {
        table->setHoldings(holdings, holdings);
        QApplication::processEvents();
    }
};

// The darkest pixel inside a rectangle of a picture.
QColor darkest(const QImage &image, const QRect &rect)
{
    QColor best(Qt::white);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < best.lightness())
                best = c;
        }
    return best;
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

class ZoomGuard
{
public:
    explicit ZoomGuard(double scale) { UiScale::setForTesting(scale); }
    ~ZoomGuard() { UiScale::setForTesting(1.0); }
};

} // namespace

// Polls applied to the rows: one step for the first fill, neighbouring changes as one range, rows coming and
// going a run at a time, and the id → row lookup and persistent indexes right after each.
TEST(HoldingsModel, AppliesEachPollInPlaceWithOneSignalPerRun)
{
    // The prices as the core has them; a poll moves those named (the steps below are made in order).
    QHash<qint64, double> prices;
    auto poll = [&](const QList<qint64> &ids, const QList<qint64> &moved) {
        QList<EnrichedHolding> out;
        for (qint64 id : ids) {
            double &price = prices[id];
            if (price == 0)
                price = 100 * double(id);
            if (moved.contains(id))
                price += 1;
            out << tableHolding(id, QStringLiteral("S%1").arg(id), price);
        }
        return out;
    };
    HoldingsModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    auto counts = [&] {
        return std::array<qsizetype, 5>{reset.count(), changed.count(), inserted.count(), removed.count(), layout.count()};
    };
    auto clear = [&] {
        for (QSignalSpy *spy : {&reset, &changed, &inserted, &removed, &layout})
            spy->clear();
    };
    auto expectRows = [&](const QList<qint64> &ids, const char *step) {
        ASSERT_EQ(model.rowCount(), ids.size()) << step;
        for (int r = 0; r < ids.size(); ++r) {
            EXPECT_EQ(model.holdingAt(r).id, ids[r]) << step;
            EXPECT_EQ(model.rowOf(ids[r]), r) << step;
        }
    };

    EXPECT_EQ(model.setHoldings(poll({1, 2, 3, 4, 5, 6}, {})), 6);
    EXPECT_EQ(counts(), (std::array<qsizetype, 5>{1, 0, 0, 0, 0})) << "the first fill is one step";
    const QPersistentModelIndex four(model.index(model.rowOf(4), 0));
    clear();

    // The same figures with a text of one holding changed (its price failed).
    auto withError = [](QList<EnrichedHolding> rows, qint64 id) {
        for (EnrichedHolding &h : rows)
            if (h.id == id)
                h.priceError = QStringLiteral("quote unavailable");
        return rows;
    };

    struct Step
    {
        const char *name;
        QList<EnrichedHolding> holdings;
        QList<qint64> rows;
        int changedRows;
        std::array<qsizetype, 5> signals; // reset, dataChanged, inserted, removed, layout
    };
    const Step steps[] = {
        {"every price moves", poll({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}, 6, {0, 1, 0, 0, 0}},
        {"an equal poll", poll({1, 2, 3, 4, 5, 6}, {}), {1, 2, 3, 4, 5, 6}, 0, {0, 0, 0, 0, 0}},
        {"two apart", poll({1, 2, 3, 4, 5, 6}, {2, 5}), {1, 2, 3, 4, 5, 6}, 2, {0, 2, 0, 0, 0}},
        {"a run of three", poll({1, 2, 3, 4, 5, 6}, {1, 2, 3}), {1, 2, 3, 4, 5, 6}, 3, {0, 1, 0, 0, 0}},
        {"only a text changes", withError(poll({1, 2, 3, 4, 5, 6}, {}), 3), {1, 2, 3, 4, 5, 6}, 1, {0, 1, 0, 0, 0}},
        {"a run leaves, a run arrives", poll({1, 4, 5, 6, 7, 8}, {}), {1, 4, 5, 6, 7, 8}, -1, {0, -1, 1, 1, 0}},
        {"the core reorders", poll({8, 7, 6, 5, 4, 1}, {}), {8, 7, 6, 5, 4, 1}, -1, {0, -1, 0, 0, 1}},
    };
    for (const Step &step : steps) {
        const int n = model.setHoldings(step.holdings);
        if (step.changedRows >= 0) {
            EXPECT_EQ(n, step.changedRows) << step.name;
        }
        std::array<qsizetype, 5> seen = counts();
        std::array<qsizetype, 5> want = step.signals;
        for (std::size_t k = 0; k < 5; ++k)
            if (want[k] < 0)
                seen[k] = want[k] = 0; // not asked
        EXPECT_EQ(seen, want) << step.name;
        if (step.signals[1] == 1 && step.changedRows > 0) {
            const auto from = changed.first().at(0).value<QModelIndex>();
            const auto to = changed.first().at(1).value<QModelIndex>();
            EXPECT_EQ(to.row() - from.row() + 1, step.changedRows) << step.name << ": one range over the run";
        }
        expectRows(step.rows, step.name);
        EXPECT_TRUE(four.isValid()) << step.name;
        EXPECT_EQ(four.row(), model.rowOf(4)) << step.name << ": the persistent index follows its holding";
        clear();
    }
}

// Row changes worked out elsewhere (where the overview was decoded) are taken only when they were made from the
// rows held now to the very list applied; any other is ignored and the rows are compared here.
TEST(HoldingsModel, RowChangesWorkedOutElsewhereAreTakenOnlyForTheRowsHeldNow)
{
    auto rows = [](double firstPrice, double thirdPrice) {
        return QList<EnrichedHolding>{tableHolding(1, QStringLiteral("A"), firstPrice),
                                      tableHolding(2, QStringLiteral("B"), 200),
                                      tableHolding(3, QStringLiteral("C"), thirdPrice)};
    };
    EXPECT_FALSE(HoldingsModel::compare({}, rows(100, 300)).has_value()) << "nothing to compare against";
    EXPECT_FALSE(HoldingsModel::compare(rows(100, 300), rows(100, 300).mid(0, 2)).has_value()) << "a row left";
    QList<EnrichedHolding> reordered = rows(100, 300);
    reordered.swapItemsAt(0, 2);
    EXPECT_FALSE(HoldingsModel::compare(rows(100, 300), reordered).has_value()) << "the core reordered";

    // The model holds `held` (A at 100, C at 300); the list applied moves C only. Changes made from an older
    // poll (A at 90) or to another list would report A as well if they were taken.
    const QList<EnrichedHolding> held = rows(100, 300);
    const QList<EnrichedHolding> applied = rows(100, 301);
    const QList<EnrichedHolding> older = rows(90, 300);
    const QList<EnrichedHolding> other = rows(90, 301);
    struct Case
    {
        const char *name;
        const QList<EnrichedHolding> &from;
        const QList<EnrichedHolding> &to;
    };
    const Case cases[] = {
        {"made from the rows held to the list applied", held, applied},
        {"made from an older list", older, applied},
        {"made to another list", held, other},
    };
    for (const Case &c : cases) {
        HoldingsModel model;
        model.setHoldings(held); // the first fill holds this very list
        const std::optional<HoldingsModel::RowChanges> known = HoldingsModel::compare(c.from, c.to);
        ASSERT_TRUE(known.has_value()) << c.name;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model.setHoldings(applied, &*known), 1) << c.name;
        QList<std::pair<int, int>> seen;
        for (const QList<QVariant> &signal : std::as_const(changed))
            seen << std::pair{signal.at(0).value<QModelIndex>().row(), signal.at(1).value<QModelIndex>().row()};
        EXPECT_EQ(seen, (QList<std::pair<int, int>>{{2, 2}})) << c.name;
        EXPECT_EQ(model.holdingAt(0).price, 100) << c.name;
        EXPECT_EQ(model.holdingAt(2).price, 301) << c.name;
        EXPECT_TRUE(model.labelsKept()) << c.name;
    }
}

// A poll that moves only market figures repaints the cells that show them; the quantity, cost and research cells
// are left as they are, except in a row laid out compact (one cell across the figures), which is repainted whole.
// A poll that moves a quantity or a cost repaints its rows whole.
TEST(HoldingsTable, APollOfMarketFiguresRepaintsOnlyTheCellsThatShowThem)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    TableHost h(1100);
    const QString longSymbol = QStringLiteral("A-VERY-LONG-HOLDING-SYMBOL-THAT-NEEDS-ROOM-AND-MORE");
    // Prices and their figures move; quantity and average cost stay unless asked.
    auto rows = [&](double step, double cost) {
        QList<EnrichedHolding> out;
        const QString symbols[] = {QStringLiteral("INFY"), longSymbol, QStringLiteral("TCS")};
        for (int i = 0; i < 3; ++i) {
            EnrichedHolding r = tableHolding(i + 1, symbols[i], 1000 * (i + 1) + step);
            r.avg_cost = cost;
            r.sparkline = {900.0 + step, 1000 * (i + 1) + step};
            out << r;
        }
        return out;
    };
    h.fill(rows(0, 800));
    ASSERT_TRUE(h.table->isRowCompact(1));
    ASSERT_FALSE(h.table->isRowCompact(0));
    QTableView *view = h.table->view();
    HoldingsModel *model = h.table->model();
    auto cell = [&](int row, int column) { return view->visualRect(model->index(row, column)); };

    {
        EventWatch paints(view->viewport(), QEvent::Paint);
        const QRegion &painted = paints.painted;
        h.fill(rows(5, 800));
        QApplication::processEvents();
        EXPECT_TRUE(model->figuresOnly());
        for (int row : {0, 2}) {
            for (int column : {int(HoldingsModel::holding), int(HoldingsModel::ltp), int(HoldingsModel::value),
                               int(HoldingsModel::gain), int(HoldingsModel::day)})
                EXPECT_TRUE(painted.contains(cell(row, column))) << row << " " << column;
            for (int column : {int(HoldingsModel::qty), int(HoldingsModel::avgCost), int(HoldingsModel::actions)})
                EXPECT_FALSE(painted.intersects(cell(row, column).adjusted(1, 1, -1, -1))) << row << " " << column;
        }
        EXPECT_TRUE(painted.contains(cell(1, HoldingsModel::holding))) << "the compact row, across its figures";
        EXPECT_EQ(cell(1, HoldingsModel::holding), cell(1, HoldingsModel::avgCost)) << "one cell across";
    }
    {
        EventWatch paints(view->viewport(), QEvent::Paint);
        const QRegion &painted = paints.painted;
        h.fill(rows(6, 810));
        QApplication::processEvents();
        EXPECT_FALSE(model->figuresOnly());
        for (int column : {int(HoldingsModel::qty), int(HoldingsModel::avgCost)})
            EXPECT_TRUE(painted.contains(cell(0, column))) << "the cost moved: " << column;
    }
}

TEST(HoldingsTable, KeepsTheCoresOrderWhenAHeaderIsClicked)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    TableHost h(1200);
    h.fill({tableHolding(3, QStringLiteral("WIPRO"), 450), tableHolding(1, QStringLiteral("INFY"), 1595),
            tableHolding(2, QStringLiteral("TCS"), 4100)});
    QHeaderView *header = h.table->view()->horizontalHeader();
    for (int column : {int(HoldingsModel::holding), int(HoldingsModel::value), int(HoldingsModel::value)}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
        QAbstractItemModel *shown = h.table->view()->model();
        QStringList order;
        for (int r = 0; r < shown->rowCount(); ++r)
            order << shown->index(r, HoldingsModel::holding).data().toString();
        EXPECT_EQ(order, QStringList({"WIPRO", "INFY", "TCS"})) << "after a click on column " << column;
    }
}

TEST(HoldingsTable, AMissingPriceOrValueDashIsDrawnInTheFiguresInk)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    TableHost h(1200);
    EnrichedHolding unpriced = tableHolding(1, QStringLiteral("INFY"), 1595);
    unpriced.price.reset();
    unpriced.marketValue.reset();
    unpriced.gain.reset();
    h.fill({unpriced});
    ASSERT_FALSE(h.table->isRowCompact(0));
    const QImage image = h.table->view()->viewport()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    for (int column : {int(HoldingsModel::ltp), int(HoldingsModel::value)}) {
        const QRect cell = h.table->view()->visualRect(h.table->model()->index(0, column));
        const QRect px(QPointF(cell.topLeft()) .toPoint() * dpr, cell.size() * dpr);
        const QColor ink = darkest(image, px.adjusted(0, 0, 0, -2));
        EXPECT_LT(distance(ink, Theme::color(ThemeColor::ink)), distance(ink, Theme::color(ThemeColor::inkMuted)))
            << "column " << column << " drew its dash in " << ink.name().toStdString();
    }
}

// Scrolling paints rows that were not on screen: their day arrows and research icons come from the icon cache,
// never from the icon files, until the appearance changes.
TEST(HoldingsTable, PaintingRowsReadsNoIconFileAndDrawsEachIconOnce)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    TableHost h(1200);
    QList<EnrichedHolding> holdings;
    for (int i = 0; i < 40; ++i) {
        EnrichedHolding row = tableHolding(i + 1, QStringLiteral("SYM%1").arg(i), 100 + i);
        row.dayChangePct = i % 2 ? -0.4 : 0.7; // both arrows
        holdings.append(row);
    }
    h.fill(holdings);
    QTableView *view = h.table->view();
    const QRect firstRows = view->visualRect(h.table->model()->index(0, 0)).united(
        view->visualRect(h.table->model()->index(3, HoldingsModel::actions)));
    const QRect lastRows = view->visualRect(h.table->model()->index(36, 0)).united(
        view->visualRect(h.table->model()->index(39, HoldingsModel::actions)));
    ASSERT_FALSE(firstRows.intersects(lastRows));
    view->viewport()->grab(firstRows); // the icons' first drawing
    const auto warm = Icons::cacheCountsForTesting();
    for (const QRect &rows : {lastRows, firstRows, lastRows})
        view->viewport()->grab(rows);
    EXPECT_EQ(Icons::cacheCountsForTesting().fileReads, warm.fileReads);
    EXPECT_EQ(Icons::cacheCountsForTesting().renders, warm.renders);

    desktop.setDark(!Appearance::instance().isDark());
    QApplication::processEvents();
    view->viewport()->grab(lastRows);
    EXPECT_GT(Icons::cacheCountsForTesting().renders, warm.renders) << "the new appearance drew no icon of its own";
}

TEST(HoldingsTable, EachRowChoosesItsOwnLayoutAndCompactStacksValueOverDay)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    TableHost h(1100);
    EnrichedHolding longName = tableHolding(2, QStringLiteral("A-VERY-LONG-HOLDING-SYMBOL-THAT-NEEDS-ROOM-AND-MORE"), 88);
    h.fill({tableHolding(1, QStringLiteral("INFY"), 1595), longName, tableHolding(3, QStringLiteral("TCS"), 4100)});
    EXPECT_FALSE(h.table->isCompact());
    EXPECT_FALSE(h.table->isRowCompact(0));
    EXPECT_TRUE(h.table->isRowCompact(1)) << "the long symbol does not fit beside the figures";
    EXPECT_FALSE(h.table->isRowCompact(2));
    EXPECT_EQ(h.table->view()->columnSpan(1, HoldingsModel::holding), int(HoldingsModel::day) + 1)
        << "the compact row lays out across the figure columns";
    QDir().mkpath(testOutputDir());
    EXPECT_TRUE(h.host.grab().save(testOutputDir() + QStringLiteral("/portfolio-holdings-row-compact.png")));

    // A poll that moves only figures keeps each row's layout; one that renames holdings in place lays them out
    // again by their new texts.
    h.fill({tableHolding(1, QStringLiteral("INFY"), 1601), tableHolding(2, longName.symbol, 89),
            tableHolding(3, QStringLiteral("TCS"), 4101)});
    EXPECT_FALSE(h.table->isRowCompact(0));
    EXPECT_TRUE(h.table->isRowCompact(1));
    h.fill({tableHolding(1, longName.symbol, 1602), tableHolding(2, QStringLiteral("WIPRO"), 90),
            tableHolding(3, QStringLiteral("TCS"), 4102)});
    EXPECT_TRUE(h.table->isRowCompact(0)) << "renamed to the long symbol";
    EXPECT_FALSE(h.table->isRowCompact(1)) << "renamed to a short one";
    EXPECT_EQ(h.table->view()->columnSpan(0, HoldingsModel::holding), int(HoldingsModel::day) + 1);
    EXPECT_EQ(h.table->view()->columnSpan(1, HoldingsModel::holding), 1);

    // Too narrow for the figure columns: every row is compact; value and day move share one stacked cell.
    h.host.resize(560, 700);
    QApplication::processEvents();
    EXPECT_TRUE(h.table->isCompact());
    for (int column : {int(HoldingsModel::qty), int(HoldingsModel::avgCost), int(HoldingsModel::ltp),
                       int(HoldingsModel::value), int(HoldingsModel::gain), int(HoldingsModel::day)})
        EXPECT_TRUE(h.table->view()->isColumnHidden(column)) << column;
    EXPECT_FALSE(h.table->view()->isColumnHidden(HoldingsModel::actions));
    EXPECT_TRUE(h.host.grab().save(testOutputDir() + QStringLiteral("/portfolio-holdings-compact.png")));
}

TEST(HoldingsTable, FiguresAreNeverCutAtTheDefaultWindowOrAt200Percent)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    struct Case
    {
        const char *name;
        double zoom;
        int width;
    };
    // The page's column at the default window, and the smallest window at 200 %.
    const Case cases[] = {{"default window", 1.0, 1060}, {"200 %", 2.0, 1060}, {"200 %, wide", 2.0, 2400}};
    for (const Case &c : cases) {
        ZoomGuard zoom(c.zoom);
        TableHost h(c.width);
        EnrichedHolding big = tableHolding(1, QStringLiteral("RELIANCE"), 2213.4);
        big.qty = 1234.5;
        big.gain = 22134.0;
        big.marketValue = 3653120.55;
        big.gainPct = -11.25;
        h.fill({big, tableHolding(2, QStringLiteral("TCS"), 4100)});
        const QFontMetrics fm(Theme::mono(13));
        const QFontMetrics vm(Theme::mono(13, QFont::DemiBold));
        for (int r = 0; r < 2; ++r) {
            const EnrichedHolding &hd = h.table->model()->holdingAt(r);
            if (h.table->isRowCompact(r)) {
                // The value over the day move, beside the research button: it must fit the row.
                const int value = vm.horizontalAdvance(PortfolioRules::moneyOrDash(hd.marketValue, hd.priceCurrency));
                const int actions = h.table->view()->columnWidth(HoldingsModel::actions);
                EXPECT_LE(value + actions + 12 * c.zoom, h.table->view()->viewport()->width()) << c.name;
                continue;
            }
            const QString gain = PnlText::amountText(hd.gain, hd.priceCurrency) + QStringLiteral(" ")
                                 + PnlText::percentText(hd.gain, hd.gainPct);
            const std::pair<int, int> needs[] = {
                {HoldingsModel::qty, fm.horizontalAdvance(PortfolioRules::quantityText(hd.qty))},
                {HoldingsModel::avgCost, fm.horizontalAdvance(PortfolioRules::avgCostText(hd))},
                {HoldingsModel::ltp, fm.horizontalAdvance(PortfolioRules::moneyOrDash(hd.price, hd.priceCurrency))},
                {HoldingsModel::value, vm.horizontalAdvance(PortfolioRules::moneyOrDash(hd.marketValue, hd.priceCurrency))},
                {HoldingsModel::gain, fm.horizontalAdvance(gain)},
            };
            for (const auto &[column, need] : needs) {
                const int cell = h.table->view()->columnWidth(column) - 2 * UiScale::scaled(6);
                EXPECT_GE(cell, need) << c.name << ": row " << r << ", column " << column;
            }
        }
    }
}

TEST(HoldingsTable, RowHoverEasesInAndOutWhereMotionIsAllowed)
{
    for (const bool motion : {true, false}) {
        quorvanta::testing::ScopedDesktop desktop(!motion);
        TableHost h(1200);
        h.fill({tableHolding(1, QStringLiteral("INFY"), 1595), tableHolding(2, QStringLiteral("TCS"), 4100)});
        QWidget *viewport = h.table->view()->viewport();
        const QRect first = h.table->view()->visualRect(h.table->model()->index(0, HoldingsModel::qty));
        const QRect second = h.table->view()->visualRect(h.table->model()->index(1, HoldingsModel::qty));
        QTest::mouseMove(viewport, first.center());
        ASSERT_EQ(h.table->hoveredRow(), 0);
        if (motion) {
            EXPECT_LT(h.table->hoverProgress(0), 1.0) << "eases in";
            EXPECT_TRUE(test::eventually([&] { return h.table->hoverProgress(0) == 1.0; }));
        }
        EXPECT_EQ(h.table->hoverProgress(0), 1.0);
        QTest::mouseMove(viewport, second.center());
        if (motion) {
            EXPECT_GT(h.table->hoverProgress(0), 0.0) << "the row left fades out";
            EXPECT_TRUE(test::eventually([&] { return h.table->hoverProgress(0) == 0.0 && h.table->hoverProgress(1) == 1.0; }));
        }
        EXPECT_EQ(h.table->hoverProgress(0), 0.0);
        EXPECT_EQ(h.table->hoverProgress(1), 1.0);
    }
}

TEST(HoldingsTable, ASelectedRowLooksLikeThePagesSoftAccentInBothAppearances)
{
    for (const bool dark : {false, true}) {
        quorvanta::testing::ScopedDesktop desktop(true);
        desktop.setDark(dark);
        AppStyle::apply();
        TableHost h(1200);
        h.fill({tableHolding(1, QStringLiteral("INFY"), 1595), tableHolding(2, QStringLiteral("TCS"), 4100)});
        h.table->view()->selectRow(0);
        QApplication::processEvents();
        const QImage image = h.table->view()->viewport()->grab().toImage();
        const QRect row = h.table->view()->visualRect(h.table->model()->index(0, HoldingsModel::holding));
        // A spot of the row with nothing drawn on it: the cell's padding at the leading edge.
        const QColor seen = image.pixelColor(QPoint(row.left() + 2, row.top() + 3) * image.devicePixelRatio());
        const QColor expected = over(Theme::color(ThemeColor::accentSoft), Theme::color(ThemeColor::canvas));
        EXPECT_LE(distance(seen, expected), 12) << (dark ? "dark" : "light") << ": " << seen.name().toStdString()
                                                << " where " << expected.name().toStdString() << " was expected";
    }
    AppStyle::apply();
}

TEST(HoldingsTable, IsOneTabStopAndTheArrowsMoveWithinIt)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    TableHost h(1200);
    h.fill({tableHolding(1, QStringLiteral("INFY"), 1595), tableHolding(2, QStringLiteral("TCS"), 4100)});
    h.host.activateWindow();
    QApplication::setActiveWindow(&h.host);
    QTableView *grid = h.table->view();
    h.before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(h.before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    grid->setCurrentIndex(h.table->model()->index(0, HoldingsModel::holding));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), h.after) << "Tab leaves the table at once";

    // The keyboard's row shows while the table has the focus.
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = grid->viewport()->grab().toImage();
    h.after->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_NE(grid->viewport()->grab().toImage(), focused) << "the current row looks the same with and without the focus";
}


// The table as a screen reader meets it: its titles and cells; the current cell focused only while the table has the
// focus, so that one node alone says it has the focus; a cell's press doing what Return does, and its focus action
// taking the focus to it.
TEST(HoldingsTable, AReaderFindsOneFocusAndPressesACellAsReturnDoes)
{
    quorvanta::testing::ScopedDesktop desktop(true);
    TableHost h(1200);
    h.fill({tableHolding(1, QStringLiteral("INFY"), 1595), tableHolding(2, QStringLiteral("TCS"), 4100)});
    h.host.activateWindow();
    QApplication::setActiveWindow(&h.host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.host, quorvanta::test::kHungAfterMs));
    QTableView *grid = h.table->view();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(table && table->tableInterface());
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Holdings"));
    const int columns = table->tableInterface()->columnCount();
    ASSERT_EQ(table->tableInterface()->rowCount(), 2);
    // Numbered as Qt's views number the cells in their events: the titles' row first, and each row led by its
    // header, which the table hides.
    const int stride = columns + 1;
    EXPECT_EQ(table->childCount(), 3 * stride) << "the titles' row and a row per holding";
    EXPECT_EQ(table->child(1 + HoldingsModel::holding)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(table->child(1 + HoldingsModel::holding)->text(QAccessible::Name),
              h.table->model()->headerData(HoldingsModel::holding, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_TRUE(table->child(2 * stride)->state().invisible) << "a row's header is hidden";
    QAccessibleInterface *tcs = table->tableInterface()->cellAt(1, HoldingsModel::holding);
    ASSERT_TRUE(tcs);
    EXPECT_EQ(table->child(2 * stride + 1 + HoldingsModel::holding), tcs);
    EXPECT_EQ(table->indexOfChild(tcs), 2 * stride + 1 + HoldingsModel::holding);
    EXPECT_EQ(tcs->parent(), table);
    EXPECT_TRUE(tcs->text(QAccessible::Name).contains(QStringLiteral("TCS"))) << tcs->text(QAccessible::Name).toStdString();
    EXPECT_EQ(tcs->text(QAccessible::Description), QStringLiteral("Opens the price chart"));

    // The focus in the table: its current cell has it.
    QStringList charts, research;
    QObject::connect(h.table, &HoldingsTable::chartRequested, h.table,
                     [&](const ChartSubject &subject) { charts << subject.symbol; });
    QObject::connect(h.table, &HoldingsTable::researchRequested, h.table,
                     [&](const EnrichedHolding &holding) { research << holding.symbol; });
    ASSERT_TRUE(tcs->actionInterface());
    const QStringList actions = tcs->actionInterface()->actionNames();
    EXPECT_EQ(actions.value(0), QAccessibleActionInterface::pressAction()) << actions.join(u',').toStdString();
    ASSERT_TRUE(actions.contains(QAccessibleActionInterface::setFocusAction()));
    tcs->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    ASSERT_TRUE(test::eventually([&] { return grid->hasFocus(); }));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_TRUE(tcs->state().focused);
    EXPECT_EQ(table->focusChild(), tcs);
    EXPECT_TRUE(charts.isEmpty()) << "the focus action opens nothing";
    {
        // The view tells a reader of the cell the keyboard moves to, by the number the table gives that cell.
        AccessibleEvents events;
        QTest::keyClick(grid, Qt::Key_Up);
        const QModelIndex now = grid->currentIndex();
        ASSERT_EQ(now.row(), 0);
        EXPECT_EQ(events.of(QAccessible::Focus, &h.host),
                  QStringList{QStringLiteral("Focus QTableView holdingsView child ")
                              + QString::number(stride + 1 + now.column()) + QStringLiteral(": ")
                              + table->tableInterface()->cellAt(0, now.column())->text(QAccessible::Name)});
        QTest::keyClick(grid, Qt::Key_Down);
    }

    // The focus leaves the table: no cell still has it, only the control that took it.
    QTest::keyClick(grid, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), h.after);
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the table keeps its place for the keyboard's return";
    EXPECT_FALSE(tcs->state().focused);
    EXPECT_EQ(table->focusChild(), nullptr);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(h.after)->state().focused);

    // A cell's press does what Return on it does: the price chart of its holding, or the dossier from the research
    // cell; the focus stays where it is.
    tcs->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(charts, QStringList{QStringLiteral("TCS")});
    EXPECT_EQ(QApplication::focusWidget(), h.after);
    QAccessibleInterface *researchCell = table->tableInterface()->cellAt(0, HoldingsModel::actions);
    ASSERT_TRUE(researchCell && researchCell->actionInterface());
    EXPECT_EQ(researchCell->text(QAccessible::Description), QStringLiteral("Opens the dossier"));
    researchCell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(research, QStringList{QStringLiteral("INFY")});
    EXPECT_EQ(charts.size(), 1);
    grid->setCurrentIndex(h.table->model()->index(0, HoldingsModel::holding));
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(charts, (QStringList{QStringLiteral("TCS"), QStringLiteral("INFY")})) << "Return opens what the press opens";

    // Rows in a new order, and rows that go, leave no stale cell behind.
    h.fill({tableHolding(2, QStringLiteral("TCS"), 4100), tableHolding(1, QStringLiteral("INFY"), 1595)});
    ASSERT_TRUE(table->tableInterface()->cellAt(0, HoldingsModel::holding));
    EXPECT_TRUE(table->tableInterface()->cellAt(0, HoldingsModel::holding)->text(QAccessible::Name).contains(QStringLiteral("TCS")));
    EXPECT_TRUE(table->tableInterface()->cellAt(1, HoldingsModel::holding)->text(QAccessible::Name).contains(QStringLiteral("INFY")));
    h.fill({tableHolding(2, QStringLiteral("TCS"), 4100)});
    QAccessibleInterface *only = table->tableInterface()->cellAt(0, HoldingsModel::holding);
    ASSERT_TRUE(only);
    EXPECT_TRUE(only->text(QAccessible::Name).contains(QStringLiteral("TCS")));
    EXPECT_EQ(table->tableInterface()->cellAt(1, HoldingsModel::holding), nullptr);
}

// Every column title has a name a screen reader reads, the same the table gives for its column and each cell gives
// for its title: the actions column's too, which shows no title.
TEST(HoldingsTable, EveryColumnTitleHasANameAReaderReads)
{
    TableHost h(1200);
    h.fill({tableHolding(1, QStringLiteral("INFY"), 1595)});
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(h.table->view());
    ASSERT_TRUE(table && table->tableInterface());
    const int columns = table->tableInterface()->columnCount();
    ASSERT_EQ(columns, int(HoldingsModel::columnCount_));
    for (int column = 0; column < columns; ++column) {
        SCOPED_TRACE(column);
        QAccessibleInterface *title = table->child(1 + column);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->role(), QAccessible::ColumnHeader);
        EXPECT_FALSE(title->text(QAccessible::Name).trimmed().isEmpty()) << "a column title without a name";
        EXPECT_EQ(table->tableInterface()->columnDescription(column), title->text(QAccessible::Name));
        QAccessibleInterface *cell = table->tableInterface()->cellAt(0, column);
        ASSERT_TRUE(cell && cell->tableCellInterface());
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface *>{title});
    }
    EXPECT_EQ(table->child(1 + HoldingsModel::actions)->text(QAccessible::Name), QStringLiteral("Actions"));
    EXPECT_EQ(table->child(1 + HoldingsModel::gain)->text(QAccessible::Name), QStringLiteral("Gain / Loss"));
    EXPECT_TRUE(h.table->model()->headerData(HoldingsModel::actions, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty())
        << "the actions column still shows no title";
}

// The keyboard's row, as the table draws it while it has the focus, stands 3:1 apart from what lies on either side
// of its outline (the row above or the divider outside, the row's own fill inside), chosen or not, light and dark, at
// 100 % and 200 %. Read from the painted pixels down through its top edge, up through its bottom edge and across its
// leading edge.
TEST(HoldingsTable, TheKeyboardsRowIsOutlinedApartFromWhatIsAroundIt)
{
    for (const bool dark : {false, true}) {
        for (const double zoom : {1.0, 2.0}) {
            for (const bool selected : {false, true}) {
                const QString where = QStringLiteral("%1-%2%3")
                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                          .arg(int(zoom * 100))
                                          .arg(selected ? QStringLiteral("-selected") : QString());
                SCOPED_TRACE(where.toStdString());
                quorvanta::testing::ScopedDesktop desktop(true);
                desktop.setDark(dark);
                ZoomGuard scale(zoom);
                AppStyle::apply();
                TableHost h(UiScale::scaled(1200));
                h.fill({tableHolding(1, QStringLiteral("INFY"), 1595), tableHolding(2, QStringLiteral("TCS"), 4100),
                        tableHolding(3, QStringLiteral("WIPRO"), 560)});
                QTableView *grid = h.table->view();
                grid->setCurrentIndex(h.table->model()->index(1, HoldingsModel::holding));
                if (selected)
                    grid->selectRow(1);
                else
                    grid->clearSelection();
                h.after->setFocus(Qt::TabFocusReason);
                h.host.activateWindow();
                QApplication::setActiveWindow(&h.host);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&h.host, quorvanta::test::kHungAfterMs));
                QApplication::processEvents();
                // The rows as they show on the page: the table is see-through, the page's canvas lies behind it.
                const auto shown = [&] {
                    return h.host.grab(QRect(grid->viewport()->mapTo(&h.host, QPoint(0, 0)), grid->viewport()->size()))
                        .toImage();
                };
                const QImage plain = shown();
                grid->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(test::eventually([&] { return grid->hasFocus(); }));
                QApplication::processEvents();
                const QImage ringed = shown();
                const qreal ratio = ringed.devicePixelRatio();
                const QRect row = h.table->view()->visualRect(h.table->model()->index(1, HoldingsModel::holding));
                const QRect edge(row.topLeft() * ratio, row.size() * ratio);
                // From the middle of the row above down, from the middle of the row below up (two pixels into the
                // row's cell, clear of its text), and from the row's leading edge rightwards.
                const auto line = [&](const QImage &image, QPoint from, QPoint step, int count) {
                    QList<QColor> pixels;
                    for (int i = 0; i < count; ++i)
                        pixels << image.pixelColor(from + step * i);
                    return pixels;
                };
                const int x = edge.left() + int(UiScale::scaled(3) * ratio);
                const struct
                {
                    const char *name;
                    QPoint from;
                    QPoint step;
                    int count;
                } reads[] = {
                    {"top", QPoint(x, edge.top() - edge.height() / 2), QPoint(0, 1), edge.height()},
                    {"bottom", QPoint(x, edge.bottom() + edge.height() / 2), QPoint(0, -1), edge.height()},
                };
                for (const auto &r : reads) {
                    const test::DrawnLine ring = test::firstDrawnRun(line(plain, r.from, r.step, r.count),
                                                                     line(ringed, r.from, r.step, r.count));
                    ASSERT_TRUE(ring.found) << r.name << ": no outline";
                    EXPECT_GE(ring.contrast(), 3.0)
                        << r.name << " edge: the outline (" << ring.drawn.size() << " px, "
                        << ring.drawn.first().name().toStdString() << ") between " << ring.before.name().toStdString()
                        << " and " << ring.after.name().toStdString();
                }
                // The leading edge starts at the viewport's first pixel: what lies beside it is the row's fill.
                const QList<QColor> lead = line(ringed, QPoint(edge.left(), edge.center().y()), QPoint(1, 0),
                                                int(UiScale::scaled(5) * ratio));
                const QColor fill = plain.pixelColor(QPoint(edge.left() + int(UiScale::scaled(5) * ratio), edge.center().y()));
                EXPECT_GE(test::contrastOf(lead.first(), fill), 3.0)
                    << "leading edge " << lead.first().name().toStdString() << " beside " << fill.name().toStdString();

                // Moved on to the research button's cell, the button shows the ring instead.
                grid->selectionModel()->setCurrentIndex(h.table->model()->index(1, HoldingsModel::actions),
                                                        QItemSelectionModel::NoUpdate);
                QApplication::processEvents();
                const QImage onButton = shown();
                const QRect button = HoldingsTable::researchButtonRect(
                    grid->visualRect(h.table->model()->index(1, HoldingsModel::actions)));
                const QRect buttonEdge(button.topLeft() * ratio, button.size() * ratio);
                const QPoint buttonFrom(buttonEdge.left() - 2, buttonEdge.center().y());
                const test::DrawnLine buttonRing =
                    test::firstDrawnRun(line(plain, buttonFrom, QPoint(1, 0), buttonEdge.width() / 3),
                                        line(onButton, buttonFrom, QPoint(1, 0), buttonEdge.width() / 3));
                ASSERT_TRUE(buttonRing.found) << "no ring on the research button";
                EXPECT_GE(buttonRing.contrast(), 3.0)
                    << "the research button's ring (" << buttonRing.drawn.size() << " px, "
                    << buttonRing.drawn.first().name().toStdString() << ") between "
                    << buttonRing.before.name().toStdString() << " and " << buttonRing.after.name().toStdString();
                if (!selected) {
                    const QString out = test::testOutputDir();
                    QDir().mkpath(out);
                    ringed.save(out + QStringLiteral("/holdings-keyboard-row-%1.png").arg(where));
                    onButton.save(out + QStringLiteral("/holdings-keyboard-button-%1.png").arg(where));
                }
            }
        }
    }
    AppStyle::apply();
}

// The keyboard's ring goes round the whole row, the research and chart actions included, wherever the current
// cell is (the holding or the research button), in the wide and the compact layout, light and dark, at 100 % and
// 200 %: its top and bottom bands run across every pixel of the row, and its leading and trailing edges stand at
// the row's two ends.
TEST(HoldingsTable, TheKeyboardsRingSpansTheWholeRowActionsIncluded)
{
    for (const bool dark : {false, true}) {
        for (const double zoom : {1.0, 2.0}) {
            for (const bool compact : {false, true}) {
                for (const int column : {int(HoldingsModel::holding), int(HoldingsModel::actions)}) {
                    const std::string where = std::string(dark ? "dark" : "light") + " " + std::to_string(int(zoom * 100))
                                              + " %" + (compact ? ", compact" : ", wide") + ", current column "
                                              + std::to_string(column);
                    SCOPED_TRACE(where);
                    quorvanta::testing::ScopedDesktop desktop(true);
                    desktop.setDark(dark);
                    ZoomGuard scale(zoom);
                    AppStyle::apply();
                    TableHost h(UiScale::scaled(compact ? 520 : 1200));
                    h.fill({tableHolding(1, QStringLiteral("INFY"), 1595), tableHolding(2, QStringLiteral("TCS"), 4100),
                            tableHolding(3, QStringLiteral("WIPRO"), 560)});
                    ASSERT_EQ(h.table->isCompact(), compact);
                    QTableView *grid = h.table->view();
                    grid->setCurrentIndex(h.table->model()->index(1, column));
                    h.host.activateWindow();
                    QApplication::setActiveWindow(&h.host);
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.host, quorvanta::test::kHungAfterMs));
                    grid->setFocus(Qt::TabFocusReason);
                    ASSERT_TRUE(test::eventually([&] { return grid->hasFocus(); }));
                    QApplication::processEvents();
                    const QImage shown =
                        h.host.grab(QRect(grid->viewport()->mapTo(&h.host, QPoint(0, 0)), grid->viewport()->size())).toImage();
                    const qreal ratio = shown.devicePixelRatio();
                    const QRect first = grid->visualRect(h.table->model()->index(1, HoldingsModel::holding));
                    const QRect last = grid->visualRect(h.table->model()->index(1, HoldingsModel::actions));
                    ASSERT_EQ(first.left(), 0);
                    ASSERT_EQ(last.right(), grid->viewport()->width() - 1) << "the actions end the row";
                    const QColor ring = AppStyle::focusRing();
                    // The first pixel along a line that is not the ring's colour, or -1.
                    const auto offRing = [&](QPoint from, QPoint step, int count) {
                        for (int i = 0; i < count; ++i) {
                            const QPoint at = from + step * i;
                            if (distance(shown.pixelColor(at), ring) > 12)
                                return i;
                        }
                        return -1;
                    };
                    const int left = int(first.left() * ratio);
                    const int right = int((last.right() + 1) * ratio) - 1;
                    const int top = int(first.top() * ratio);
                    // The bottom band stands above the row's divider.
                    const int bottom = int(first.bottom() * ratio) - int(ratio);
                    const int width = right - left + 1;
                    const int middle = int(first.center().y() * ratio);
                    const struct
                    {
                        const char *name;
                        QPoint from;
                        QPoint step;
                        int count;
                    } bands[] = {
                        {"top band", QPoint(left, top), QPoint(1, 0), width},
                        {"bottom band", QPoint(left, bottom), QPoint(1, 0), width},
                        {"leading edge", QPoint(left, middle), QPoint(0, 1), 1},
                        {"trailing edge", QPoint(right, middle), QPoint(0, 1), 1},
                    };
                    for (const auto &band : bands) {
                        const int gap = offRing(band.from, band.step, band.count);
                        EXPECT_EQ(gap, -1) << band.name << " leaves the ring at " << (band.from + band.step * gap).x() / ratio
                                           << " of " << width / ratio << " (actions from " << last.left() << "): "
                                           << shown.pixelColor(band.from + band.step * std::max(gap, 0)).name().toStdString();
                    }
                    if (column == HoldingsModel::actions && !compact) {
                        const QString out = test::testOutputDir();
                        QDir().mkpath(out);
                        shown.save(out + QStringLiteral("/holdings-keyboard-whole-row-%1-%2.png")
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                             .arg(int(zoom * 100)));
                    }
                }
            }
        }
    }
    AppStyle::apply();
}

} // namespace quorvanta::test
