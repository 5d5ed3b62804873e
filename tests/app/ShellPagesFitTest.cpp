// Every page of the application, the real pages over the fake core playing the demo, in the whole window as the
// user has it (the sidebar beside the page): the smallest window from 80 % to 200 %, and the default window at
// 200 %. Each research tab and settings pane is measured once what it loads is in. No text is cut, nothing runs
// past the page column or under a scroll bar, and no shown widget lies past the right edge of the view it is seen
// through. A page checked on its own in a window sized by hand misses what the real sidebar leaves it; this walk
// measures each in the window itself.

#include "FakeAppearanceSource.h"
#include "ShellDemoPages.h"

#include "app/kit/AppStyle.h"
#include "app/shell/RootView.h"
#include "app/wiring/PageWiring.h"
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
#include <QTableView>
#include <functional>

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

// One screen of the walk: how to reach it from the state, and how to tell it has what it loads.
struct Screen
{
    QString name;
    std::function<void(AppState &)> show;
    std::function<bool(QWidget &)> loaded;
    // What the user does on the screen before it is measured, if anything.
    std::function<void(QWidget &)> then = {};
};

bool hasVisible(QWidget &window, const char *objectName)
{
    auto *widget = window.findChild<QWidget *>(QString::fromLatin1(objectName));
    return widget && widget->isVisible();
}

QList<Screen> screens()
{
    QList<Screen> out;
    const auto page = [](NavItem item) { return [item](AppState &app) { app.setSelection(item); }; };
    const auto any = [](QWidget &) { return true; };
    out << Screen{QStringLiteral("chat"), page(NavItem::chat), any};
    out << Screen{QStringLiteral("portfolio"), page(NavItem::portfolio), any};
    out << Screen{QStringLiteral("research-stocks"),
                  [](AppState &app) {
                      app.setSelection(NavItem::research);
                      app.setResearchMode(ResearchMode::stocks);
                  },
                  [](QWidget &w) { return hasVisible(w, "research.card"); }};
    // The IPO page once the exchange's current issues are in (their rows are the widest of the page).
    out << Screen{QStringLiteral("research-ipos"), [](AppState &app) { app.setResearchMode(ResearchMode::ipos); },
                  [](QWidget &w) { return hasVisible(w, "candidateRow"); }};
    out << Screen{QStringLiteral("research-audit"), [](AppState &app) { app.setResearchMode(ResearchMode::system); },
                  [](QWidget &w) { return hasVisible(w, "audit.item") || hasVisible(w, "audit.band"); }};
    out << Screen{QStringLiteral("dossier"),
                  [](AppState &app) {
                      app.setResearchMode(ResearchMode::stocks);
                      app.setResearchOpenSubject(QStringLiteral("TCS"));
                  },
                  any};
    out << Screen{QStringLiteral("news"),
                  [](AppState &app) {
                      app.setResearchOpenSubject(std::nullopt);
                      app.setSelection(NavItem::news);
                  },
                  any};
    for (const SettingsPane pane : SettingsPanes::all()) {
        out << Screen{QStringLiteral("settings-") + SettingsPanes::rawValue(pane),
                      [pane](AppState &app) {
                          app.setSelection(NavItem::settings);
                          app.setSettingsPane(pane);
                      },
                      any};
    }
    // The Models pane at its widest: OpenAI active (see runsOpenAi) with its longest model picked, a model id
    // typed in (which shows "Use catalog value" beside Switch) and the long note of a key the keyring did not keep
    // under the model row.
    out << Screen{QStringLiteral("settings-models-typed"),
                  [](AppState &app) { app.setSettingsPane(SettingsPane::models); },
                  [](QWidget &w) { return hasVisible(w, "models.switch"); },
                  [](QWidget &w) {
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
                  }};
    return out;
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

// The core runs OpenAI, as chosen at setup: its model names ("gpt-5.6-terra") are among the catalog's longest.
void runsOpenAi(const test::FakeCore &core)
{
    QFile env(core.dataDir() + QStringLiteral("/.env"));
    ASSERT_TRUE(env.open(QIODevice::WriteOnly));
    env.write("LLM_PROVIDER=openai\nLLM_MODEL=gpt-5.6-terra\nLLM_API_KEY=sk-fit-walk\n");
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

TEST_P(ShellPagesFit, EveryPageFitsTheWholeWindow)
{
    const WindowCase c = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    desktop.setDark(c.dark);
    AppStyle::install();
    AppStyle::apply();
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    runsOpenAi(*shell.fakeCore);
    MainWindow &window = bootDemoPages(shell, c.size);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    QPointer<RootView> root = zoomTo(window, *shell.app, c.zoom);
    ASSERT_TRUE(root) << "the old root view stays";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.app->conn().connection == AppState::Conn::connected; }, 20000));
    EXPECT_EQ(window.size(), c.size) << "the window grew to fit a page";

    ControlTraffic traffic(*shell.app);
    for (const Screen &screen : screens()) {
        const QString where = screen.name + QStringLiteral("-") + QString::fromStdString(windowName({c, 0}));
        SCOPED_TRACE(where.toStdString());
        screen.show(*shell.app);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !root->isAnimating(); }, 3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen.loaded(window); }, 10000)) << "not loaded";
        EXPECT_TRUE(traffic.awaitAnswered()) << "what the page loads on showing never came";
        if (screen.then)
            screen.then(window);
        const ::testing::AssertionResult fits = test::noClippedText(&window, where);
        EXPECT_TRUE(fits) << "asking more than the page column gives: "
                          << askingMoreThan(root->page(), root->page()->width() - UiScale::scaled(64))
                                 .join(QStringLiteral("; "))
                                 .toStdString();
        EXPECT_TRUE(test::nothingPastTheRightEdge(&window, where));
        EXPECT_EQ(window.size(), c.size)
            << "the window grew to fit the page: "
            << askingMoreThan(root->page(), root->page()->width() - (window.width() - c.size.width()) - UiScale::scaled(48))
                   .join(QStringLiteral("; "))
                   .toStdString();
        saveShot(window, QStringLiteral("shell-pages-fit-%1.png").arg(where));
    }
}

namespace {

// A sheet of the walk: the screen it opens from and how the user opens it there.
struct SheetOpening
{
    QString name;
    std::function<void(AppState &)> screen;
    std::function<void(QWidget &)> open;
};

void clickShown(QWidget &window, const char *name)
{
    QAbstractButton *button = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QAbstractButton *candidate : window.findChildren<QAbstractButton *>(QString::fromLatin1(name)))
                if (candidate->isVisible() && candidate->isEnabled())
                    button = candidate;
            return button != nullptr;
        },
        10000))
        << name << " not shown";
    if (button)
        button->click();
}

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
    return {
        {QStringLiteral("import"), portfolio, click("portfolio.import")},
        {QStringLiteral("chart"), portfolio,
         [](QWidget &w) {
             HoldingsTable *table = nullptr;
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     for (HoldingsTable *candidate : w.findChildren<HoldingsTable *>())
                         if (candidate->isVisible())
                             table = candidate;
                     return table != nullptr;
                 },
                 10000));
             ASSERT_TRUE(QTest::qWaitFor([&] { return table->view()->model()->rowCount() > 0; }, 10000));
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
             ASSERT_TRUE(QTest::qWaitFor([&] { return (pane = w.findChild<KeysPane *>()) != nullptr; }, 10000));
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
        {QStringLiteral("export"),
         [](AppState &app) {
             app.setSelection(NavItem::research);
             app.setResearchMode(ResearchMode::stocks);
             app.setResearchOpenSubject(QStringLiteral("TCS"));
         },
         click("dossier.export")},
    };
}

QDialog *shownSheet()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.app->conn().connection == AppState::Conn::connected; }, 20000));
    ControlTraffic traffic(*shell.app);
    for (const SheetOpening &sheet : sheetOpenings()) {
        const QString where = QStringLiteral("sheet-") + sheet.name + QStringLiteral("-")
                              + QString::fromStdString(windowName({c, 0}));
        SCOPED_TRACE(where.toStdString());
        QPointer<RootView> root;
        for (RootView *candidate : window.findChildren<RootView *>())
            if (candidate->isVisible())
                root = candidate;
        ASSERT_TRUE(root);
        sheet.screen(*shell.app);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !root->isAnimating(); }, 3000));
        EXPECT_TRUE(traffic.awaitAnswered());
        sheet.open(window);
        QPointer<QDialog> dialog;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = shownSheet()) != nullptr; }, 5000)) << "no sheet opened";
        EXPECT_TRUE(traffic.awaitAnswered());
        EXPECT_LE(dialog->width(), window.width()) << "the sheet is wider than the window";
        EXPECT_TRUE(test::noClippedText(dialog, where));
        EXPECT_TRUE(test::nothingPastTheRightEdge(dialog, where));
        QDir().mkpath(quorvanta::test::testOutputDir());
        dialog->grab().save(quorvanta::test::testOutputDir() + QStringLiteral("/shell-pages-fit-%1.png").arg(where));
        dialog->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 3000));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ShellPagesFit,
                         ::testing::Values(WindowCase{{1040, 680}, 2.0, false}, WindowCase{{1040, 680}, 2.0, true},
                                           WindowCase{{1320, 840}, 2.0, false}, WindowCase{{1040, 680}, 1.0, false}, WindowCase{{1040, 680}, 0.8, false},
                                           WindowCase{{1040, 680}, 1.2, false}, WindowCase{{1040, 680}, 1.5, false},
                                           WindowCase{{1040, 680}, 1.7, true}),
                         windowName);

} // namespace quorvanta::testing
