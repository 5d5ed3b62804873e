// Every page that refreshes by itself keeps the user's place, in the smallest window over the demo core at 100 % and
// at 200 %: the user focuses a control in the page's content (and, where the page has them, selects a row or opens a
// part), three refreshes of the page's data come and are handled, and the focus is still on that control (or the one
// that took its place), standing where it stood in the window, with the row still selected and the part still open.
// A run filing stages above the focused stage header, and a part made again over the focused link, move content
// above the focus. Each
// refresh brings data that changed, and the page shows it: a refresh that shows nothing new tests nothing (the demo
// core stamps its replies to the second, so two reads within one second would compare equal). Where the demo's own
// process does not change the data (a run filing stages does), the core varies what the page shows in every reply.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"

#include "app/kit/AppStyle.h"
#include "app/kit/SelectableList.h"
#include "app/shell/RootView.h"
#include "pages/dossier/DossierDetailView.h"
#include "pages/portfolio/HoldingsTable.h"
#include "support/QtPrinters.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

#include <functional>
#include <iostream>

namespace quorvanta::testing {

namespace {

// The page's shown widget of that type (and name, where one is given); the first of them.
template<class T>
T *refreshShown(QWidget *page, const QString &name = QString())
{
    for (T *candidate : page->findChildren<T *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// The shown list of that name, with its second row selected as the user left it.
QWidget *selectedRowOf(QWidget *page, const QString &name)
{
    auto *list = refreshShown<SelectableList>(page, name);
    if (!list || list->count() < 2)
        return nullptr;
    list->setSelectedId(list->ids().at(1));
    return list;
}

// One page that refreshes by itself: how the user gets there, the control the user is at, what the user opened, and
// the read whose answers refresh the page (asked for by the page itself, or as the page asks for it).
struct RefreshCase
{
    const char *name;
    std::function<void(AppState &)> screen;
    // The control in the content the user focuses, once the page shows it (none: not yet).
    std::function<QWidget *(QWidget *page, AppState &)> control;
    QStringList paths;
    std::function<void(AppState &)> refresh; // none: the page's own timer or the state's loop asks
    // What the user opened on the page, and whether it is still open.
    std::function<void(QWidget *page)> open = {};
    std::function<bool(QWidget *page)> stillOpen = {};
    // The reads whose every reply the core varies ("METHOD /path" -> the JSON paths it changes; see the fake
    // core's control routes), so that each refresh brings data that changed; none where the page's own process
    // changes it.
    QList<QPair<QString, QStringList>> varied = {};
    double zoom = 1.0;
};

// The last stage header of a dossier while its run goes on: the stages above it are filed meanwhile.
QWidget *lastStageHeader(QWidget *page)
{
    if (auto *start = refreshShown<QAbstractButton>(page, QStringLiteral("dossier.start")); start && start->isEnabled())
        start->click();
    if (!refreshShown<QAbstractButton>(page, QStringLiteral("dossier.stop")))
        return nullptr;
    QWidget *last = nullptr;
    for (QWidget *row : page->findChildren<QWidget *>())
        if (row->isVisible() && row->objectName().startsWith(QStringLiteral("dossier.stage."))
            && (!last || row->mapTo(page, QPoint()).y() > last->mapTo(page, QPoint()).y()))
            last = row;
    return last ? last->findChild<QAbstractButton *>(QStringLiteral("toggle")) : nullptr;
}

int topInWindow(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

// The control script that has the core vary each reply of the case's reads.
QJsonObject variedReads(const RefreshCase &c)
{
    QJsonObject control;
    for (const auto &[read, paths] : c.varied)
        control.insert(read, QJsonObject{{QStringLiteral("vary"), QJsonArray::fromStringList(paths)}});
    return control;
}

// What the page shows a reader: the names, descriptions and tips of its shown widgets, the texts of its labels and
// buttons, and every row of its shown lists and tables.
QString refreshShownData(QWidget *page)
{
    QStringList out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(page))
            continue;
        out << w->accessibleName() << w->accessibleDescription() << w->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
        else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    out << model->index(row, column).data().toString();
        }
    }
    return out.join(QChar(0x1f));
}

QList<RefreshCase> refreshCases()
{
    // An operation of the state runs to its end on its own.
    const auto detach = [](QCoro::Task<> task) { Q_UNUSED(task); };
    const QList<RefreshCase> cases{
        {"research-list", [](AppState &app) { openResearch(app, ResearchMode::stocks); },
         [](QWidget *page, AppState &) { return selectedRowOf(page, QStringLiteral("research.cardList")); },
         {QStringLiteral("/research/state")}, [detach](AppState &app) { detach(app.loadResearch(std::nullopt)); },
         {}, {}, {{QStringLiteral("GET /research/state"), {QStringLiteral("dossiers.*.subject")}}}},
        {"ipo-list", [](AppState &app) { openResearch(app, ResearchMode::ipos); },
         [](QWidget *page, AppState &) { return selectedRowOf(page, QString()); },
         {QStringLiteral("/ipo/list"), QStringLiteral("/ipo/current")},
         [detach](AppState &app) {
             detach(app.loadIPOList());
             detach(app.loadCurrentIPOs());
         },
         {}, {},
         {{QStringLiteral("GET /ipo/list"), {QStringLiteral("offerings.*.name")}},
          {QStringLiteral("GET /ipo/current"), {QStringLiteral("candidates.*.canonical_name")}}}},
        // Each read of the dossier carries another first figure of the financials, the section the user is in.
        {"ipo-dossier",
         [](AppState &app) {
             openResearch(app, ResearchMode::ipos);
             app.setIpoOpenOfferingID(QStringLiteral("ipo_nilgiri"));
         },
         [](QWidget *page, AppState &) -> QWidget * {
             QWidget *financials = refreshShown<QWidget>(page, QStringLiteral("financialsSection"));
             return financials ? refreshShown<QAbstractButton>(financials, QStringLiteral("sourceLink")) : nullptr;
         },
         {QStringLiteral("/ipo/state")},
         [detach](AppState &app) { detach(app.loadIPOState(QStringLiteral("ipo_nilgiri"), false)); }, {}, {},
         {{QStringLiteral("GET /ipo/state"), {QStringLiteral("financials.0.unit_normalized_value")}}}},
        // A stock dossier while its run files stage after stage (each turn refreshes it): the user is at Stop, with
        // the first stage open.
        {"stock-dossier-run", [](AppState &app) { openResearch(app, ResearchMode::stocks, QStringLiteral("RELIANCE")); },
         [](QWidget *page, AppState &) -> QWidget * {
             if (auto *start = refreshShown<QAbstractButton>(page, QStringLiteral("dossier.start")); start && start->isEnabled())
                 start->click();
             return refreshShown<QAbstractButton>(page, QStringLiteral("dossier.stop"));
         },
         {QStringLiteral("/research/advance")}, {},
         [](QWidget *page) { page->findChild<DossierDetailView *>()->setExpandedStage(QStringLiteral("mandate")); },
         [](QWidget *page) {
             return page->findChild<DossierDetailView *>()->pageState().expandedStage == QStringLiteral("mandate");
         }},
        // The same with the user at the last stage's header, under the first stage open: each stage filed above
        // it grows the page above the focus.
        {"stock-dossier-run-stage",
         [](AppState &app) { openResearch(app, ResearchMode::stocks, QStringLiteral("RELIANCE")); },
         [](QWidget *page, AppState &) { return lastStageHeader(page); }, {QStringLiteral("/research/advance")}, {},
         [](QWidget *page) { page->findChild<DossierDetailView *>()->setExpandedStage(QStringLiteral("mandate")); },
         [](QWidget *page) {
             return page->findChild<DossierDetailView *>()->pageState().expandedStage == QStringLiteral("mandate");
         }},
        {"news", [](AppState &app) { app.setSelection(NavItem::news); },
         [](QWidget *page, AppState &) { return selectedRowOf(page, QString()); }, {QStringLiteral("/news/gather")}, {},
         {}, {}, {{QStringLiteral("POST /news/gather"), {QStringLiteral("items.*.source")}}}},
        {"portfolio", [](AppState &app) { app.setSelection(NavItem::portfolio); },
         [](QWidget *page, AppState &) -> QWidget * {
             auto *table = refreshShown<HoldingsTable>(page);
             if (!table || table->view()->model()->rowCount() < 3)
                 return nullptr;
             table->view()->setCurrentIndex(table->view()->model()->index(2, 0));
             return table->view();
         },
         {QStringLiteral("/portfolio/overview")},
         [detach](AppState &app) { detach(app.loadPortfolioOverview(true)); }, {}, {},
         {{QStringLiteral("GET /portfolio/overview"),
           {QStringLiteral("holdings.*.price"), QStringLiteral("holdings.*.market_value")}}}},
        {"chat", [](AppState &app) { app.setSelection(NavItem::chat); },
         [](QWidget *page, AppState &) -> QWidget * {
             auto *view = refreshShown<QAbstractItemView>(page);
             return view && view->model()->rowCount() > 0 ? view : nullptr;
         },
         // While no turn is under way, of the state the page shows only the supervisor's concerns, in the warnings
         // under the conversation: each state read brings a new one.
         {QStringLiteral("/state")}, {}, {}, {},
         {{QStringLiteral("GET /state"), {QStringLiteral("supervisor.concerns.*.text")}}}},
    };
    QList<RefreshCase> out = cases;
    for (RefreshCase c : cases) {
        c.zoom = 2.0;
        out << c;
    }
    return out;
}

// Where the user is: the focused control, the selected row of a list, the scroll of every scroll area in the page.
struct RefreshPlace
{
    QPointer<QWidget> focus;
    QString focusName;
    std::optional<QString> selected;
    QModelIndex current;
    int top = 0; // the focused control's top in the window
};

RefreshPlace placeIn(QWidget *page, QWidget *window)
{
    RefreshPlace place;
    place.focus = window->focusWidget();
    if (place.focus) {
        place.focusName = place.focus->objectName() + QLatin1Char('|') + place.focus->accessibleName();
        if (auto *list = qobject_cast<SelectableList *>(place.focus.data()))
            place.selected = list->selectedId();
        if (auto *view = qobject_cast<QAbstractItemView *>(place.focus.data()))
            place.current = view->currentIndex();
        place.top = topInWindow(place.focus);
    }
    Q_UNUSED(page);
    return place;
}

// Where the widget is out of view: the first scroll area that holds it and does not show it (empty: in view).
QString outOfView(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up);
        if (!area)
            continue;
        const QRect rect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().intersects(rect))
            return QStringLiteral("%1 at %2 + %3 in %4, %5 high")
                .arg(widget->objectName())
                .arg(rect.y())
                .arg(rect.height())
                .arg(area->objectName())
                .arg(area->viewport()->height());
    }
    return {};
}

std::string refreshCaseName(const RefreshCase &c)
{
    return QString::fromLatin1(c.name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString()
           + (c.zoom != 1.0 ? "_" + std::to_string(int(c.zoom * 100)) : std::string());
}

void PrintTo(const RefreshCase &c, std::ostream *out)
{
    *out << refreshCaseName(c);
}

class ShellRefreshPlace : public ::testing::TestWithParam<RefreshCase>
{
protected:
    void TearDown() override
    {
        UiScale::resetForTesting();
        AppStyle::apply();
    }
};

} // namespace

TEST_P(ShellRefreshPlace, ThreeRefreshesKeepTheUsersPlace)
{
    const RefreshCase &c = GetParam();
    DemoWindow demo(QSize(1040, 680));
    ShellHarness &shell = demo.shell;
    MainWindow &window = demo.window;
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, quorvanta::test::kHungAfterMs));
    if (c.zoom != 1.0) {
        ASSERT_TRUE(zoomTo(window, *shell.app, c.zoom)) << "the old root view stays";
    }
    RootView *root = window.findChild<RootView *>();
    ASSERT_TRUE(root);

    // From the first read the page makes, each reply of the case's reads differs from the one before.
    if (!c.varied.isEmpty())
        shell.fakeCore->setScenario({{"demo", true}, {"control", variedReads(c)}});
    ControlTraffic traffic(*shell.app);
    c.screen(*shell.app);
    ASSERT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
    // What the page loads as it opens is in before the user settles on a control (the bound is only for a page that
    // never loads: on a loaded machine the first answers of a page take a while).
    ASSERT_TRUE(traffic.awaitAnswered());
    ASSERT_TRUE(test::layoutsSettled());
    QWidget *page = root->page();
    ASSERT_TRUE(page);
    QWidget *control = nullptr;
    ASSERT_TRUE(test::eventually([&] { return (control = c.control(page, *shell.app)) != nullptr; }))
        << "the page never showed the control";
    if (c.open)
        c.open(page);
    control->setFocus(Qt::TabFocusReason); // as the keyboard reaches it: it is scrolled into view
    const QString controlName = control->objectName() + QLatin1Char('|') + control->accessibleName();
    ASSERT_TRUE(test::layoutsSettled());
    // A page that moves on by itself may have made the control again meanwhile, in its place.
    const RefreshPlace before = placeIn(page, &window);
    ASSERT_TRUE(before.focus);
    ASSERT_EQ(before.focusName, controlName);
    ASSERT_EQ(outOfView(before.focus), QString());

    test::ControlCalls calls;
    QString shown = refreshShownData(page);
    for (int refresh = 1; refresh <= 3; ++refresh) {
        if (c.refresh)
            c.refresh(*shell.app);
        for (const QString &path : c.paths)
            ASSERT_TRUE(calls.awaitEnded(path, refresh)) << "refresh " << refresh << " never came";
        // What the refresh brought is on the page (a read the page makes after it, such as a run's reload after its
        // turn, may bring it).
        ASSERT_TRUE(test::eventually([&] { return refreshShownData(page) != shown; }))
            << "refresh " << refresh << " showed nothing new";
        ASSERT_TRUE(test::layoutsSettled());
        shown = refreshShownData(page);
    }
    ASSERT_TRUE(test::layoutsSettled());

    const RefreshPlace after = placeIn(page, &window);
    ASSERT_TRUE(after.focus) << "the focus went nowhere";
    EXPECT_TRUE(page->isAncestorOf(after.focus)) << "the focus left the page for " << after.focus->objectName().toStdString();
    EXPECT_EQ(after.focusName, before.focusName);
    EXPECT_EQ(outOfView(after.focus), QString()) << "the focused control went out of view";
    EXPECT_EQ(after.selected, before.selected);
    EXPECT_EQ(after.current.row(), before.current.row());
    std::cout << refreshCaseName(c) << ": the focused control at y " << before.top << ", after three refreshes at y "
              << after.top << '\n';
    EXPECT_EQ(after.top, before.top) << "the focused control moved in the window";
    if (c.stillOpen) {
        EXPECT_TRUE(c.stillOpen(page)) << "what the user opened was closed";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRefreshingPage, ShellRefreshPlace, ::testing::ValuesIn(refreshCases()),
                         [](const ::testing::TestParamInfo<RefreshCase> &info) { return refreshCaseName(info.param); });

} // namespace quorvanta::testing
