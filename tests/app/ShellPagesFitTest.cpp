// Every screen of the application, the real pages over the fake core playing the demo, in the whole window as the
// user has it (the sidebar beside the page): the smallest window from 80 % to 200 %, and the default window at
// 200 %. The walk finds the screens from the navigation itself (the sidebar's pages, the switches a page shows,
// the pages its rows open), so a screen added there is walked too, and measures each once what it loads is in,
// with the longest names the demo's user has, and again in the states a user reaches on some of them (see
// afterwards). No text is cut at its edges, with an ellipsis or inside a figure or a word, nothing runs past the
// page column or under a scroll bar, nothing scrolls sideways, and no shown widget lies past the right edge of the
// view it is seen through. A page checked on its own in a window sized by hand misses what the real sidebar leaves
// it; this walk measures each in the window itself.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"

#include "accounts/AuthManager.h"
#include "app/kit/AppStyle.h"
#include "app/kit/SegmentedControl.h"
#include "app/kit/SelectableList.h"
#include "app/kit/Spinner.h"
#include "app/shell/RootView.h"
#include "app/wiring/PageWiring.h"
#include "pages/dossier/DossierDetailView.h"
#include "ipo/IPOStateResponse.h"
#include "pages/portfolio/HoldingsModel.h"
#include "pages/portfolio/HoldingsTable.h"
#include "pages/settings/keys/KeysPane.h"
#include "pages/settings/keys/VenueCredentialSheet.h"
#include "pages/settings/models/ModelsPane.h"
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <functional>
#include <iostream>
#include <set>

namespace quorvanta::testing {

namespace {

struct WindowCase
{
    QSize size;
    double zoom;
    bool dark;
};

std::string windowName(const ::testing::TestParamInfo<WindowCase> &info)
{
    return QStringLiteral("%1x%2At%3%4")
        .arg(info.param.size.width())
        .arg(info.param.size.height())
        .arg(int(info.param.zoom * 100))
        .arg(info.param.dark ? QStringLiteral("Dark") : QStringLiteral("Light"))
        .toStdString();
}

bool hasVisible(QWidget &window, const char *objectName)
{
    auto *widget = window.findChild<QWidget *>(QString::fromLatin1(objectName));
    return widget && widget->isVisible();
}

// The shown widget of type T under `window` (of that object name, where one is given); the last of them where more
// are shown, none where none is.
template<class T>
T *shownChild(QWidget &window, const QString &objectName = QString())
{
    T *shown = nullptr;
    for (T *candidate : window.findChildren<T *>(objectName))
        if (candidate->isVisible())
            shown = candidate;
    return shown;
}

// The last part of a dotted object name ("research.mode.ipos" gives "ipos").
QString shortName(const QObject *object)
{
    return object->objectName().section(QLatin1Char('.'), -1);
}

// Clicks the button of that name once one is shown and enabled.
void clickShown(QWidget &window, const char *name)
{
    QAbstractButton *button = nullptr;
    EXPECT_TRUE(test::eventually(
        [&] {
            for (QAbstractButton *candidate : window.findChildren<QAbstractButton *>(QString::fromLatin1(name)))
                if (candidate->isVisible() && candidate->isEnabled())
                    button = candidate;
            return button != nullptr;
        }))
        << name << " not shown";
    if (button)
        button->click();
}

// What the user does on a screen the walk reached, and the name of the state it leaves, measured again after: the
// Models pane at its widest, with OpenAI active (see runsOpenAi), its longest model picked, a model id typed in
// (which shows "Use catalog value" beside Switch) and the long note of a key the keyring did not keep under the
// model row.
struct Afterwards
{
    QString screen;
    QString state;
    std::function<void(QWidget &, AppState &)> act;
};

QList<Afterwards> afterwards()
{
    return {{QStringLiteral("settings-models"), QStringLiteral("typed"), [](QWidget &w, AppState &) {
                 ASSERT_TRUE(test::eventually([&] { return hasVisible(w, "models.switch"); }));
                 auto *picker = w.findChild<QComboBox *>(QStringLiteral("models.modelPicker"));
                 if (const int terra = picker->findData(QStringLiteral("gpt-5.6-terra")); terra >= 0)
                     picker->setCurrentIndex(terra);
                 QTest::keyClicks(w.findChild<QLineEdit *>(QStringLiteral("models.customModel")),
                                  QStringLiteral("gpt-5.6-sol-2026-12-01-preview"));
                 w.findChild<ModelsPane *>()->setNote(
                     QStringLiteral("OpenAI is active, but its key is only in the .env file: the keyring did "
                                    "not keep it. The keyring stayed locked: its prompt was cancelled or not "
                                    "answered."),
                     false);
             }},
            // The IPO dossier after Run Analysis has filed every stage: every section filled, the run's controls
            // back at rest.
            {QStringLiteral("research-ipos-open-ipo_sahyadri"), QStringLiteral("after-run"), [](QWidget &w, AppState &app) {
                 const auto complete = [&] {
                     const std::optional<IPOStateResponse> &detail = app.ipo().ipoDetail;
                     return detail && detail->dossier && detail->dossier->status == QStringLiteral("complete");
                 };
                 ASSERT_FALSE(complete()) << "the dossier was filed before its run";
                 clickShown(w, "run");
                 ASSERT_TRUE(QTest::qWaitFor([&] { return !app.ipo().ipoRunOfferingID && complete(); }, 120000))
                     << "the run never filed every stage";
                 ASSERT_TRUE(test::eventually([&] { return hasVisible(w, "run"); }));
             }}};
}

// The innermost shown widgets under `root` that ask more width than `room`: what pushes a window wider than the
// user made it.
QStringList askingMoreThan(QWidget *root, int room)
{
    const auto least = [](const QWidget *w) {
        return w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width();
    };
    const auto asks = [room, least](const QWidget *w) { return w->isVisible() && least(w) > room; };
    QStringList out;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!asks(widget) || widget->isWindow())
            continue;
        const QList<QWidget *> inside = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        if (std::none_of(inside.begin(), inside.end(), asks))
        {
            QString name = test::textfit::nameOf(widget);
            // An unnamed widget is found by the named ones it lies in.
            for (const QWidget *w = widget->parentWidget(); w && w != root && name.count(QStringLiteral(" in ")) < 3;
                 w = w->parentWidget())
                name += QStringLiteral(" in ") + test::textfit::nameOf(w);
            out << name + QStringLiteral(" asks %1").arg(least(widget));
        }
    }
    return out;
}

// The scroll areas shown under `page` that scroll sideways: a table or a row wider than its view, whose columns the
// user has to scroll to instead of reading them under one another.
QStringList scrollingSideways(const QWidget *page)
{
    QStringList out;
    for (const QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>())
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            out << test::textfit::nameOf(area);
    return out;
}

// The height of the page's own view of its content: the tallest of its outermost scroll areas shown, as much of it
// as the window shows (a page that scrolls nothing: all of the page).
int roomToRead(QWidget *page)
{
    int room = 0;
    bool scrolls = false;
    for (const QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>()) {
        bool outermost = true;
        for (const QWidget *up = area->parentWidget(); up && up != page && outermost; up = up->parentWidget())
            outermost = !qobject_cast<const QAbstractScrollArea *>(up);
        if (!outermost || !area->isVisible())
            continue;
        scrolls = true;
        const QWidget *view = area->viewport();
        const QRect shown = QRect(view->mapTo(page->window(), QPoint(0, 0)), view->size()).intersected(page->window()->rect());
        room = std::max(room, shown.height());
    }
    return scrolls ? room : page->height();
}

// The core runs OpenAI, as chosen at setup.
void runsOpenAi(const test::FakeCore &core)
{
    QFile env(core.dataDir() + QStringLiteral("/.env"));
    ASSERT_TRUE(env.open(QIODevice::WriteOnly));
    env.write("LLM_PROVIDER=openai\nLLM_MODEL=gpt-5.6-terra\nLLM_API_KEY=sk-fit-walk\n");
}

// The longest texts the settings page's tiles show: the core runs OpenAI, as chosen at setup (its model names,
// "gpt-5.6-terra", are among the catalog's longest), and the account goes by a long name.
void longNames(ShellHarness &shell)
{
    AuthManager::saveDisplayName(*shell.settings, QStringLiteral("Venkatanarayana Subramaniam"));
    runsOpenAi(*shell.fakeCore);
}

class ShellPagesFit : public ::testing::TestWithParam<WindowCase>
{
protected:
    void TearDown() override
    {
        UiScale::resetForTesting();
        AppStyle::apply();
    }
};

} // namespace

namespace {

// The walk of every screen the window can show, found from the navigation itself: each page of the sidebar, each
// segment of every switch a page shows (the research modes, the settings panes, the portfolio's tabs), and each
// page a screen's rows open (their Open buttons, and the rows of a list that open a page when activated), back
// again after each. Every screen is measured once what it loads is in.
class FitWalk
{
public:
    FitWalk(MainWindow &window, AppState &app, ControlTraffic &traffic, RootView &root, const WindowCase &c)
        : m_window(window), m_app(app), m_traffic(traffic), m_root(&root), m_case(c)
    {
    }

    void walk()
    {
        SelectableList *nav = m_root->navList();
        ASSERT_TRUE(nav);
        for (const QString &id : nav->ids()) {
            nav->activate(id);
            ASSERT_TRUE(test::eventually(
                [&] { return m_root->page() && m_root->page()->objectName() == QStringLiteral("page.") + id; }))
                << "the sidebar's " << id.toStdString() << " shows no page";
            reach(id, {});
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

    QStringList walked() const { return m_walked; }
    std::set<NavItem> pages() const { return m_pages; }
    std::set<ResearchMode> researchModes() const { return m_modes; }
    std::set<SettingsPane> settingsPanes() const { return m_panes; }
    int opened() const { return m_opened; }

private:
    // The screen shown now, named by the way the walk came: the switches it shows not walked yet are walked
    // segment by segment, and a screen without one is measured and its rows' pages opened.
    void reach(const QString &name, QList<QPointer<SegmentedControl>> walking)
    {
        settle();
        SegmentedControl *next = nullptr;
        for (SegmentedControl *candidate : m_root->page()->findChildren<SegmentedControl *>())
            if (candidate->isVisible() && !walking.contains(candidate)) {
                next = candidate;
                break;
            }
        if (!next) {
            measure(name);
            openRows(name);
            return;
        }
        walking << next;
        QPointer<SegmentedControl> control(next);
        // The switch is left on the segment it showed, as the walk found it.
        const int shown = next->selected();
        for (SegmentButton *segment : next->segments()) {
            const QString segmentName = shortName(segment);
            if (!control)
                break;
            segment->click();
            reach(name + QLatin1Char('-') + segmentName, walking);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        EXPECT_TRUE(control) << name.toStdString() << ": the switch went while the walk chose its segments";
        if (control && shown >= 0 && control->segment(shown)) {
            control->segment(shown)->click();
            settle();
        }
    }

    // Until the page switch has ended, every control call is answered and nothing in the page is loading.
    void settle()
    {
        EXPECT_TRUE(test::eventually([&] { return !m_root->isAnimating(); }));
        EXPECT_TRUE(test::eventually(
            [&] {
                if (!m_traffic.awaitAnswered())
                    return false;
                for (const Spinner *spinner : m_root->page()->findChildren<Spinner *>())
                    if (spinner->isVisible())
                        return false;
                return true;
            }))
            << "the screen never finished loading";
    }

    void measure(const QString &name)
    {
        const QString where = name + QLatin1Char('-') + QString::fromStdString(windowName({m_case, 0}));
        SCOPED_TRACE(where.toStdString());
        m_walked << name;
        m_pages.insert(m_app.shell().selection);
        if (m_app.shell().selection == NavItem::research)
            m_modes.insert(m_app.research().researchMode);
        if (m_app.shell().selection == NavItem::settings)
            m_panes.insert(m_app.shell().settingsPane);
        check(where);
        for (const Afterwards &then : afterwards()) {
            if (then.screen != name)
                continue;
            then.act(m_window, m_app);
            if (::testing::Test::HasFatalFailure())
                return;
            check(where + QLatin1Char('-') + then.state);
        }
    }

    void check(const QString &where)
    {
        const ::testing::AssertionResult fits = test::noClippedText(&m_window, where);
        EXPECT_TRUE(fits) << "asking more than the page column gives: "
                          << askingMoreThan(m_root->page(), m_root->page()->width() - UiScale::scaled(64))
                                 .join(QStringLiteral("; "))
                                 .toStdString();
        EXPECT_TRUE(test::nothingPastTheRightEdge(&m_window, where));
        EXPECT_TRUE(test::noCutOrBrokenText(&m_window, where));
        EXPECT_EQ(scrollingSideways(m_root->page()), QStringList()) << where.toStdString() << ": scrolls sideways";
        // Enough of the page to read at 200 % in the smallest window: a page's header, bars and composer leave it.
        EXPECT_GE(roomToRead(m_root->page()), 400) << where.toStdString() << ": little room to read";
        EXPECT_EQ(m_window.size(), m_case.size)
            << "the window grew to fit the page: "
            << askingMoreThan(m_root->page(),
                              m_root->page()->width() - (m_window.width() - m_case.size.width()) - UiScale::scaled(48))
                   .join(QStringLiteral("; "))
                   .toStdString();
        saveShot(m_window, QStringLiteral("shell-pages-fit-%1.png").arg(where));
    }

    // The control that takes the user back from a page a row opened, while one is shown.
    QAbstractButton *backControl() const
    {
        for (QAbstractButton *button : m_root->page()->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->objectName().endsWith(QLatin1String(".back")))
                return button;
        return nullptr;
    }

    // One way a row of the screen may open a page: its Open button, or its row in a list (named by the list).
    struct Opening
    {
        QString list;
        std::function<void()> open;
    };

    // The ways the screen's rows open a page, in reading order: their Open buttons, then the rows of each list.
    QList<Opening> openings() const
    {
        QList<Opening> out;
        for (QPushButton *button : m_root->page()->findChildren<QPushButton *>(QStringLiteral("open")))
            if (button->isVisible() && button->isEnabled())
                out << Opening{QString(), [button = QPointer<QPushButton>(button)] {
                                   if (button)
                                       button->click();
                               }};
        for (SelectableList *list : m_root->page()->findChildren<SelectableList *>())
            if (list->isVisible())
                for (const QString &id : list->ids())
                    out << Opening{list->objectName(), [list = QPointer<SelectableList>(list), id] {
                                       if (list)
                                           list->activate(id);
                                   }};
        return out;
    }

    // The frame of the page a row opened, which its frame names for assistive technology.
    QWidget *openedFrame(const QAbstractButton *back) const
    {
        for (QWidget *w = back->parentWidget(); w && w != m_root->page(); w = w->parentWidget())
            if (!w->accessibleName().isEmpty())
                return w;
        return nullptr;
    }

    QString openedTitle(const QAbstractButton *back) const
    {
        const QWidget *frame = openedFrame(back);
        return frame ? frame->accessibleName() : QString();
    }

    // Until the page a row opened shows its content, not its loading, empty or error state: its calls may all be
    // answered while it still shows the state it had before its data came, and that is not the screen to measure.
    void awaitContent(const QString &title)
    {
        // The widget each page a row opens shows its data in: the stock dossier's, and the IPO dossier's.
        static const QStringList contentNames{QStringLiteral("dossier.content"), QStringLiteral("loadedState")};
        // The opened page's frame, found anew each time: a page may be rebuilt while its data comes.
        const auto frame = [&]() -> QWidget * {
            const QAbstractButton *back = backControl();
            return back ? openedFrame(back) : nullptr;
        };
        const auto showsContent = [&] {
            if (QWidget *shown = frame())
                for (const QString &name : contentNames)
                    for (const QWidget *content : shown->findChildren<QWidget *>(name))
                        if (content->isVisible())
                            return true;
            return false;
        };
        if (test::eventually(showsContent)) {
            settle();
            return;
        }
        QStringList states;
        if (QWidget *shown = frame())
            for (const QWidget *w : shown->findChildren<QWidget *>())
                if (w->isVisible() && w->objectName().contains(QRegularExpression(QStringLiteral("[Ss]tate|[Ee]rror"))))
                    states << w->objectName();
        FAIL() << "the page " << title.toStdString() << " never showed its content; it shows "
               << (frame() ? states.join(QStringLiteral(", ")).toStdString() : std::string("no opened page"));
    }

    // Opens the page of each row in turn (a list whose first row opens none is no list of pages), measures it and
    // goes back. A page already walked from another row is not measured again.
    void openRows(const QString &screen)
    {
        QSet<QString> listsWithoutPages;
        for (int index = 0;; ++index) {
            const QList<Opening> rows = openings();
            if (index >= rows.size())
                return;
            const Opening &row = rows.at(index);
            if (listsWithoutPages.contains(row.list))
                continue;
            row.open();
            // A list's row opens its page at once; an Open button asks the core first.
            if (row.list.isEmpty()) {
                EXPECT_TRUE(m_traffic.awaitAnswered()) << "a row's opening was never answered";
            }
            QCoreApplication::sendPostedEvents();
            if (QDialog *sheet = shownDialog()) {
                sheet->reject();
                ASSERT_TRUE(test::eventually([&] { return !sheet->isVisible(); }));
            }
            QAbstractButton *back = backControl();
            if (!back) {
                if (!row.list.isEmpty())
                    listsWithoutPages.insert(row.list);
                continue;
            }
            const QString title = openedTitle(back);
            if (!m_openedTitles.contains(title)) {
                m_openedTitles.insert(title);
                ++m_opened;
                settle();
                awaitContent(title);
                if (::testing::Test::HasFatalFailure())
                    return;
                measure(screen + QStringLiteral("-open-") + title);
            }
            back = backControl();
            ASSERT_TRUE(back) << "the opened page went by itself";
            back->click();
            ASSERT_TRUE(test::eventually([&] { return !backControl(); })) << "back never left the opened page";
            settle();
        }
    }

    static QDialog *shownDialog()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    MainWindow &m_window;
    AppState &m_app;
    ControlTraffic &m_traffic;
    QPointer<RootView> m_root;
    WindowCase m_case;
    QStringList m_walked;
    std::set<NavItem> m_pages;
    std::set<ResearchMode> m_modes;
    std::set<SettingsPane> m_panes;
    QSet<QString> m_openedTitles;
    int m_opened = 0;
};

} // namespace

TEST_P(ShellPagesFit, EveryScreenFitsTheWholeWindow)
{
    const WindowCase c = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    desktop.setDark(c.dark);
    AppStyle::install();
    AppStyle::apply();
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    longNames(shell);
    MainWindow &window = bootDemoPages(shell, c.size);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    QPointer<RootView> root = zoomTo(window, *shell.app, c.zoom);
    ASSERT_TRUE(root) << "the old root view stays";
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    EXPECT_EQ(window.size(), c.size) << "the window grew to fit a page";

    ControlTraffic traffic(*shell.app);
    FitWalk walk(window, *shell.app, traffic, *root, c);
    walk.walk();
    // The walk found its way everywhere: every page, every research mode, every settings pane, and pages that
    // rows open.
    const QString walked = walk.walked().join(QStringLiteral(", "));
    SCOPED_TRACE("walked: " + walked.toStdString());
    EXPECT_EQ(walk.pages(), std::set<NavItem>(NavItems::all().begin(), NavItems::all().end()));
    EXPECT_EQ(walk.researchModes(), std::set<ResearchMode>(allResearchModes().begin(), allResearchModes().end()));
    EXPECT_EQ(walk.settingsPanes(), std::set<SettingsPane>(SettingsPanes::all().begin(), SettingsPanes::all().end()));
    EXPECT_GT(walk.opened(), 0) << "no row opened a page";
    for (const Afterwards &then : afterwards())
        EXPECT_TRUE(walk.walked().contains(then.screen)) << then.screen.toStdString() << " was never reached";
}

namespace {

// A sheet of the walk: the screen it opens from and how the user opens it there.
struct SheetOpening
{
    QString name;
    std::function<void(AppState &)> screen;
    std::function<void(QWidget &)> open;
};

QList<SheetOpening> sheetOpenings()
{
    const auto stocks = [](AppState &app) {
        app.setSelection(NavItem::research);
        app.setResearchMode(ResearchMode::stocks);
        app.setResearchOpenSubject(std::nullopt);
    };
    const auto connections = [](AppState &app) {
        app.setSelection(NavItem::settings);
        app.setSettingsPane(SettingsPane::connections);
    };
    const auto portfolio = [](AppState &app) { app.setSelection(NavItem::portfolio); };
    const auto click = [](const char *name) { return [name](QWidget &w) { clickShown(w, name); }; };
    const auto dossier = [](AppState &app) {
        app.setSelection(NavItem::research);
        app.setResearchMode(ResearchMode::stocks);
        app.setResearchOpenSubject(QStringLiteral("TCS"));
    };
    // Opened as its button opens it, so the sheet gives the focus back there when it closes.
    const auto openDossierSheet = [](const char *which, const char *button) {
        return [which, button](QWidget &w) {
            DossierDetailView *page = nullptr;
            ASSERT_TRUE(test::eventually([&] { return (page = shownChild<DossierDetailView>(w)) != nullptr; }));
            page->openSheet(QString::fromLatin1(which), page->findChild<QWidget *>(QString::fromLatin1(button)));
        };
    };
    return {
        {QStringLiteral("import"), portfolio, click("portfolio.import")},
        {QStringLiteral("chart"), portfolio,
         [](QWidget &w) {
             HoldingsTable *table = nullptr;
             ASSERT_TRUE(test::eventually([&] { return (table = shownChild<HoldingsTable>(w)) != nullptr; }));
             ASSERT_TRUE(test::eventually([&] { return table->view()->model()->rowCount() > 0; }));
             QTableView *view = table->view();
             const QRect holding = view->visualRect(view->model()->index(0, HoldingsModel::holding));
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, holding.center());
         }},
        {QStringLiteral("symbol-picker"), stocks, click("research.newResearch")},
        {QStringLiteral("sizing"), stocks, click("research.sizing")},
        {QStringLiteral("inputs"), stocks, click("research.inputs")},
        {QStringLiteral("csv-import"), connections, click("importCsvButton")},
        // The research profile sheet: "Set Up Profile" before a profile is stored, "Edit Profile" once it is.
        {QStringLiteral("profile"),
         [](AppState &app) {
             app.setSelection(NavItem::settings);
             app.setSettingsPane(SettingsPane::preferences);
         },
         [](QWidget &w) {
             const bool stored = hasVisible(w, "editProfileButton");
             clickShown(w, stored ? "editProfileButton" : "setUpProfileButton");
         }},
        // The broker's credential sheet, as its row's menu opens it.
        {QStringLiteral("broker-credentials"),
         [](AppState &app) {
             app.setSelection(NavItem::settings);
             app.setSettingsPane(SettingsPane::keys);
         },
         [](QWidget &w) {
             KeysPane *pane = nullptr;
             ASSERT_TRUE(test::eventually([&] { return (pane = w.findChild<KeysPane *>()) != nullptr; }));
             pane->editBroker();
         }},
        // The diagnostic review, once the report is built.
        {QStringLiteral("diagnostic-review"),
         [](AppState &app) {
             app.setSelection(NavItem::settings);
             app.setSettingsPane(SettingsPane::support);
         },
         click("support.build")},
        // The decision brief the research list asks for after a run.
        {QStringLiteral("brief"),
         [](AppState &app) {
             app.setSelection(NavItem::research);
             app.setResearchMode(ResearchMode::stocks);
             app.setResearchOpenSubject(std::nullopt);
             app.setBriefPromptSubject(QStringLiteral("TCS"));
         },
         [](QWidget &) {}},
        {QStringLiteral("export"), dossier, click("dossier.export")},
        // The data sheets a dossier's data requests open.
        {QStringLiteral("dossier-inputs"), dossier, openDossierSheet("inputs", "dossier.supplyData")},
        {QStringLiteral("statements"), dossier, openDossierSheet("statements", "dossier.statements")},
        {QStringLiteral("macro"), dossier, openDossierSheet("macro", "dossier.macro")},
        // The research profile's first questionnaire, which the root view presents.
        {QStringLiteral("onboarding"), [](AppState &app) { app.setShowProfileOnboarding(true); }, [](QWidget &) {}},
    };
}

QDialog *shownSheet()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Goes to the screen `sheet` opens from (the root view done moving, the core's answers in) and opens it there: the
// sheet in `dialog` once shown, with the answers it asked for in.
void openSheet(const SheetOpening &sheet, MainWindow &window, AppState &app, ControlTraffic &traffic,
               QPointer<QDialog> &dialog)
{
    const QPointer<RootView> root = shownChild<RootView>(window);
    ASSERT_TRUE(root);
    sheet.screen(app);
    EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
    EXPECT_TRUE(traffic.awaitAnswered());
    sheet.open(window);
    // A sheet may open only once what it shows is made off this thread (the diagnostic file reads the keyring
    // first): the bound is only for an opening that hangs.
    ASSERT_TRUE(test::eventually([&] { return (dialog = shownSheet()) != nullptr; })) << "no sheet opened";
    EXPECT_TRUE(traffic.awaitAnswered());
}

// Closes the sheet as Escape does and waits until it is gone.
void closeSheet(const QPointer<QDialog> &dialog)
{
    dialog->reject();
    EXPECT_TRUE(test::eventually([&] { return !dialog || !dialog->isVisible(); }));
}

} // namespace

// Each sheet the pages open, in the smallest window: it is no wider than the window, no text in it is cut and
// nothing in it lies past its right edge.
TEST_P(ShellPagesFit, EverySheetFitsTheWindow)
{
    const WindowCase c = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    desktop.setDark(c.dark);
    AppStyle::install();
    AppStyle::apply();
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = bootDemoPages(shell, c.size);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    ASSERT_TRUE(zoomTo(window, *shell.app, c.zoom)) << "the old root view stays";
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    ControlTraffic traffic(*shell.app);
    for (const SheetOpening &sheet : sheetOpenings()) {
        const QString where = QStringLiteral("sheet-") + sheet.name + QStringLiteral("-")
                              + QString::fromStdString(windowName({c, 0}));
        SCOPED_TRACE(where.toStdString());
        QPointer<QDialog> dialog;
        ASSERT_NO_FATAL_FAILURE(openSheet(sheet, window, *shell.app, traffic, dialog));
        EXPECT_LE(dialog->width(), window.width()) << "the sheet is wider than the window";
        EXPECT_TRUE(test::noClippedText(dialog, where));
        EXPECT_TRUE(test::nothingPastTheRightEdge(dialog, where));
        QDir().mkpath(quorvanta::test::testOutputDir());
        dialog->grab().save(quorvanta::test::testOutputDir() + QStringLiteral("/shell-pages-fit-%1.png").arg(where));
        closeSheet(dialog);
    }
}

namespace {

// A laptop's screen: 1,366 × 768 with nothing of it taken by panels (the tests' screen, when the offscreen platform
// is given tests/app/laptop-screen.json).
constexpr QSize kLaptopScreen{1366, 768};

class LaptopScreen : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen || screen->availableGeometry().size() != kLaptopScreen)
            GTEST_SKIP() << "needs the 1,366 x 768 screen (ctest's quorvanta_app_tests.laptop_screen gives it)";
    }
};

std::string zoomName(const ::testing::TestParamInfo<double> &info)
{
    return "At" + std::to_string(int(info.param * 100));
}

std::string frameText(const QRect &frame)
{
    return QStringLiteral("%1 x %2 at %3, %4")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y())
        .toStdString();
}

} // namespace

// The window as it opens on a laptop's screen, and every sheet over it, lie inside the screen with their frames, all
// four edges: the window at its default width and as tall as the screen allows, its connection line in view, at
// 100 % and 200 % (where a sheet laid out wider than the screen is as wide as the screen's room).
TEST_P(LaptopScreen, TheWindowAndEverySheetStayInsideTheScreen)
{
    const double zoom = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    AppStyle::install();
    AppStyle::apply();
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = bootDemoPages(shell, std::nullopt);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    ASSERT_TRUE(zoomTo(window, *shell.app, zoom)) << "the old root view stays";
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    const QString at = QStringLiteral("-at%1").arg(int(zoom * 100));

    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << frameText(window.frameGeometry());
    EXPECT_EQ(window.width(), MainWindow::defaultWindowSize.width());
    EXPECT_EQ(window.frameGeometry().height(), area.height()) << "all of the screen's height";
    EXPECT_EQ(window.minimumSize(), MainWindow::minimumWindowSize);
    QWidget *connection = shownChild<QWidget>(window, QStringLiteral("connectionLabel"));
    ASSERT_TRUE(connection);
    const QRect line(connection->mapToGlobal(QPoint(0, 0)), connection->size());
    EXPECT_TRUE(area.contains(line)) << "the connection line at " << frameText(line);
    EXPECT_TRUE(window.geometry().contains(line)) << "the connection line at " << frameText(line);
    // The sidebar is at its narrowest here at 200 %: the state reads whole, the version under it where need be.
    EXPECT_TRUE(test::noClippedText(window.findChild<QWidget *>(QStringLiteral("sidebarFooter")),
                                    QStringLiteral("sidebar")));
    QDir().mkpath(quorvanta::test::testOutputDir());
    window.grab().save(quorvanta::test::testOutputDir() + QStringLiteral("/laptop-screen-window%1.png").arg(at));

    ControlTraffic traffic(*shell.app);
    for (const SheetOpening &sheet : sheetOpenings()) {
        SCOPED_TRACE(sheet.name.toStdString());
        QPointer<QDialog> dialog;
        ASSERT_NO_FATAL_FAILURE(openSheet(sheet, window, *shell.app, traffic, dialog));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, quorvanta::test::kHungAfterMs));
        // All of it on the screen with its frame: its title bar and bottom edge, and its side borders however wide
        // it is (the frame stands round the content: the content's place is given too).
        const QRect frame = dialog->frameGeometry();
        const std::string place = frameText(frame) + ", its content " + frameText(dialog->geometry());
        EXPECT_GE(frame.top(), area.top()) << place;
        EXPECT_LE(frame.bottom(), area.bottom()) << place;
        EXPECT_GE(frame.left(), area.left()) << place;
        EXPECT_LE(frame.right(), area.right()) << place;
        dialog->grab().save(quorvanta::test::testOutputDir()
                            + QStringLiteral("/laptop-screen-sheet-%1%2.png").arg(sheet.name, at));
        closeSheet(dialog);
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, LaptopScreen, ::testing::Values(1.0, 2.0), zoomName);

INSTANTIATE_TEST_SUITE_P(Windows, ShellPagesFit,
                         ::testing::Values(WindowCase{{1040, 680}, 2.0, false}, WindowCase{{1040, 680}, 2.0, true},
                                           WindowCase{{1320, 840}, 2.0, false}, WindowCase{{1040, 680}, 1.0, false}, WindowCase{{1040, 680}, 0.8, false},
                                           WindowCase{{1040, 680}, 1.2, false}, WindowCase{{1040, 680}, 1.5, false},
                                           WindowCase{{1040, 680}, 1.7, true},
                                           WindowCase{{1040, 680}, 1.8, false}),
                         windowName);

} // namespace quorvanta::testing
