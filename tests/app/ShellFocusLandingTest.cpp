// Where the keyboard's focus lands when the screen under it is made again or left, in the window with the real pages
// over the demo core, at 100 % and 200 % in the smallest window: the zoom keys (with the settings-not-saved strip
// and without it), Back from a stock or an IPO dossier, a Valuation Retry that brings the blocks, Chat's Send
// while the reply runs, and a settings pane or a Research type that goes with the focus in it. The focus is on a visible, enabled control of the page that a screen reader names, wholly in
// view; never on the sidebar.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"
#include "ShellFocusCheck.h"

#include "app/kit/AppStyle.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/SelectableList.h"
#include "pages/chat/ChatComposer.h"
#include "pages/chat/ChatView.h"
#include "pages/research/DossierCard.h"
#include "pages/research/ResearchHubView.h"
#include "pages/settings/SettingsPage.h"
#include "state/UiScale.h"
#include "support/KeyboardWalk.h"
#include "support/Press.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>

#include <functional>
#include <iostream>
#include <optional>
#include <tuple>

namespace quorvanta::testing {

using quorvanta::test::focusByKeyboard;
using quorvanta::test::focusName;

namespace {

constexpr QSize kSmallestWindow(1040, 680);

class ShellFocusLanding : public ::testing::Test
{
protected:
    void TearDown() override
    {
        UiScale::resetForTesting();
        AppStyle::apply();
    }

    // The window with the real pages at `zoom` over the demo core playing `control` (the core's scripted replies).
    MainWindow &boot(ShellHarness &shell, double zoom, const QJsonObject &control = {})
    {
        AppStyle::install();
        AppStyle::apply();
        QJsonObject scenario{{"demo", true}};
        if (!control.isEmpty())
            scenario.insert(QStringLiteral("control"), control);
        shell.fakeCore->setScenario(scenario);
        MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30), [&](MainWindow::Options &options) {
            wirePages(*shell.app, *shell.auth, options);
        });
        window.resize(kSmallestWindow);
        shell.boot();
        EXPECT_EQ(window.gate(), MainWindow::Gate::root);
        if (zoom != 1.0) {
            EXPECT_TRUE(zoomTo(window, *shell.app, zoom)) << "the old root view stays";
        }
        EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
        return window;
    }

    static QWidget *pageOf(MainWindow &window)
    {
        auto *root = window.findChild<RootView *>();
        return root ? root->page() : nullptr;
    }
};

// The shown widget down `path` of object names from `root` (each one inside the one before), else nullptr.
QWidget *shownAt(QWidget *root, const QStringList &path)
{
    QWidget *at = root;
    for (const QString &name : path) {
        QWidget *next = nullptr;
        for (QWidget *candidate : at->findChildren<QWidget *>(name)) {
            if (candidate->isVisible()) {
                next = candidate;
                break;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

// What is wrong with the place of `widget` (empty: nothing): it must stand wholly inside every scroll area's view
// that holds it and inside the window.
QString placeFault(QWidget *widget, const QRect &part = {})
{
    const QRect own = part.isValid() ? part : widget->rect();
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        const QRect rect(widget->mapTo(area->viewport(), own.topLeft()), own.size());
        if (!area->viewport()->rect().contains(rect))
            return QStringLiteral("%1 at y %2..%3 of a view %4 high in %5")
                .arg(test::walk::nameOf(widget))
                .arg(rect.top())
                .arg(rect.bottom())
                .arg(area->viewport()->height())
                .arg(area->objectName());
    }
    const QRect inWindow(widget->mapTo(widget->window(), own.topLeft()), own.size());
    if (!widget->window()->rect().contains(inWindow))
        return QStringLiteral("%1 outside the window").arg(test::walk::nameOf(widget));
    return {};
}

// Settings that cannot be saved from now on: the folder of the settings file is taken by a plain file. Undone when
// it goes, so the harness can clean its folder.
class BlockedSettings
{
public:
    explicit BlockedSettings(const QString &folder) : m_folder(folder)
    {
        // A write under way on the settings' own thread may make the folder again meanwhile.
        EXPECT_TRUE(test::eventually(
            [&] {
                QFile blocker(m_folder);
                return QDir(m_folder).removeRecursively() && blocker.open(QIODevice::WriteOnly);
            }));
    }
    ~BlockedSettings()
    {
        QFile::remove(m_folder);
        QDir().mkpath(m_folder);
    }
    BlockedSettings(const BlockedSettings &) = delete;
    BlockedSettings &operator=(const BlockedSettings &) = delete;

private:
    QString m_folder;
};

enum class Strip { off, on };

class ZoomKeys : public ShellFocusLanding, public ::testing::WithParamInterface<std::tuple<double, Strip>>
{
};

class BackToResearch : public ShellFocusLanding, public ::testing::WithParamInterface<double>
{
};

class ValuationRetry : public ShellFocusLanding, public ::testing::WithParamInterface<double>
{
};

class ChatSend : public ShellFocusLanding, public ::testing::WithParamInterface<double>
{
protected:
    // The chat page in the window over the demo core, at the case's zoom.
    struct Chat
    {
        ScopedDesktop desktop{/*reduceMotion=*/true};
        ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake};
        MainWindow *window = nullptr;
        std::optional<ControlTraffic> traffic;
        QWidget *page = nullptr;
        ChatComposer *composer = nullptr;
        QAbstractButton *send = nullptr;
        QAbstractButton *stop = nullptr;
    };

    void openChat(Chat &chat)
    {
        chat.window = &boot(chat.shell, GetParam());
        chat.traffic.emplace(*chat.shell.app);
        chat.shell.app->setSelection(NavItem::chat);
        ASSERT_TRUE(chat.traffic->awaitAnswered());
        chat.page = pageOf(*chat.window);
        auto *view = chat.page->findChild<ChatView *>();
        ASSERT_TRUE(view);
        chat.composer = view->composer();
        chat.send = chat.composer->findChild<QAbstractButton *>(QStringLiteral("chat.send"));
        chat.stop = chat.composer->findChild<QAbstractButton *>(QStringLiteral("chat.stop"));
        ASSERT_TRUE(chat.send && chat.stop);
    }

    // A message typed and sent by `how`, its reply held at the core on `gate` until released.
    void sendHeld(Chat &chat, quorvanta::test::Press how, const QString &gate, bool keyboardLed)
    {
        chat.shell.fakeCore->setScenario(
            {{"demo", true}, {"control", QJsonObject{{"POST /chat", QJsonObject{{"hold", gate}}}}}});
        ASSERT_TRUE(focusByKeyboard(chat.composer->field()));
        QTest::keyClicks(chat.composer->field(), QStringLiteral("Explain risk"));
        ASSERT_TRUE(focusByKeyboard(chat.send));
        chat.window->setAttribute(Qt::WA_KeyboardFocusChange, keyboardLed);
        quorvanta::test::press(chat.send, how);
        ASSERT_TRUE(test::eventually([&] { return chat.shell.app->chat().isThinking; })) << "no turn began";
    }

    void releaseReply(Chat &chat, const QString &gate)
    {
        QFile release(chat.shell.fakeCore->dataDir() + u'/' + gate);
        ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        release.close();
        ASSERT_TRUE(chat.traffic->awaitAnswered());
        ASSERT_TRUE(test::eventually([&] { return !chat.shell.app->chat().isThinking; })) << "the turn never ended";
    }
};

class PartsThatGo : public ShellFocusLanding, public ::testing::WithParamInterface<double>
{
};

// What is wrong with the place of the focused `control` (empty: nothing): a list stands for its selected row, which
// is what must be in view.
QString focusPlaceFault(QWidget *control)
{
    auto *list = qobject_cast<SelectableList *>(control);
    if (SelectableRow *row = list && list->selectedId() ? list->row(*list->selectedId()) : nullptr)
        return placeFault(row);
    return placeFault(control);
}

// The keyboard stops of `part` a user meets there (shown and enabled), in the order the page has them.
QList<QWidget *> stopsIn(QWidget *part)
{
    QList<QWidget *> out;
    for (QWidget *w : part->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled())
            out << w;
    }
    return out;
}

std::string zoomName(double zoom)
{
    return zoom == 1.0 ? "At100" : "At200";
}

// The pixels in the focus ring's colour round `control`, as the window draws it (the chat's buttons are drawn in
// other colours).
int focusRingPixelsRound(QWidget &window, const QWidget *control)
{
    const QRect round(control->mapTo(&window, QPoint(0, 0)) - QPoint(2, 2), control->size() + QSize(4, 4));
    const QImage picture = window.grab(round).toImage();
    int ring = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ring += channelGap(picture.pixelColor(x, y), AppStyle::focusRing()) < 40 ? 1 : 0;
    return ring;
}

} // namespace

// Each zoom key pressed with the focus on a control of Settings › Keys, Portfolio and Chat: the window is made again
// at the new zoom, and the focus is on that same control in it, in view.
TEST_P(ZoomKeys, LeaveTheFocusOnTheControlItWasOnInView)
{
    const auto [zoom, strip] = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = boot(shell, zoom);
    std::optional<BlockedSettings> blocked;
    if (strip == Strip::on) {
        blocked.emplace(shell.dir.path());
        shell.app->setSelection(NavItem::news); // a write, refused
        ASSERT_TRUE(test::eventually(
            [&] {
                auto *root = window.findChild<RootView *>();
                return root && root->settingsNotice()->isVisible();
            }))
            << "no settings-not-saved strip";
    }
    const struct
    {
        const char *name;
        std::function<void(AppState &)> open;
        QStringList control;
    } screens[] = {
        {"Settings › Keys",
         [](AppState &app) {
             app.setSelection(NavItem::settings);
             app.setSettingsPane(SettingsPane::keys);
         },
         {QStringLiteral("keys.row.genka"), QStringLiteral("secretRowField")}},
        {"Portfolio's Refresh", [](AppState &app) { app.setSelection(NavItem::portfolio); },
         {QStringLiteral("portfolio.refresh")}},
        {"Chat's Clear History", [](AppState &app) { app.setSelection(NavItem::chat); },
         {QStringLiteral("chat.clearHistory")}},
    };
    // From 100 % each key has a zoom to go to: in, out, in again, actual size; from 200 %: out, in, actual size.
    const QList<std::pair<const char *, QKeyCombination>> keys =
        zoom == 1.0 ? QList<std::pair<const char *, QKeyCombination>>{{"Ctrl++", Qt::CTRL | Qt::Key_Plus},
                                                                      {"Ctrl+-", Qt::CTRL | Qt::Key_Minus},
                                                                      {"Ctrl++", Qt::CTRL | Qt::Key_Plus},
                                                                      {"Ctrl+0", Qt::CTRL | Qt::Key_0}}
                    : QList<std::pair<const char *, QKeyCombination>>{{"Ctrl+-", Qt::CTRL | Qt::Key_Minus},
                                                                      {"Ctrl++", Qt::CTRL | Qt::Key_Plus},
                                                                      {"Ctrl+0", Qt::CTRL | Qt::Key_0}};
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.name);
        if (std::abs(shell.app->shell().uiZoom - zoom) > 0.001) {
            ASSERT_TRUE(zoomTo(window, *shell.app, zoom));
        }
        ControlTraffic traffic(*shell.app);
        screen.open(*shell.app);
        ASSERT_TRUE(traffic.awaitAnswered());
        QWidget *control = nullptr;
        ASSERT_TRUE(test::eventually(
            [&] { return (control = shownAt(pageOf(window), screen.control)) && control->isEnabled(); }))
            << "no " << screen.control.join(u'/').toStdString();
        ASSERT_TRUE(focusByKeyboard(control));
        ASSERT_TRUE(test::layoutsSettled());
        ASSERT_EQ(placeFault(control), QString());
        for (const auto &[keyName, key] : keys) {
            SCOPED_TRACE(keyName);
            QPointer<RootView> before = window.findChild<RootView *>();
            const double zoomBefore = shell.app->shell().uiZoom;
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
            ASSERT_NE(shell.app->shell().uiZoom, zoomBefore) << "the key changed no zoom";
            ASSERT_TRUE(test::eventually([&] { return before.isNull(); })) << "the old root view stays";
            ASSERT_TRUE(test::layoutsSettled());
            QWidget *page = pageOf(window);
            control = shownAt(page, screen.control);
            ASSERT_TRUE(control);
            EXPECT_EQ(focusFaultIn(page), QString());
            EXPECT_EQ(QApplication::focusWidget(), control) << "the focus is on " << focusName().toStdString();
            EXPECT_TRUE(control->isEnabled());
            EXPECT_EQ(placeFault(control), QString());
            if (strip == Strip::on) {
                EXPECT_TRUE(window.findChild<RootView *>()->settingsNotice()->isVisible());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothZoomsWithAndWithoutTheStrip, ZoomKeys,
                         ::testing::Combine(::testing::Values(1.0, 2.0), ::testing::Values(Strip::off, Strip::on)),
                         [](const ::testing::TestParamInfo<std::tuple<double, Strip>> &info) {
                             return zoomName(std::get<0>(info.param))
                                    + (std::get<1>(info.param) == Strip::on ? "WithTheStrip" : "WithoutTheStrip");
                         });

// Back to Research from a stock dossier and from an IPO dossier, by Space on the back control and by Escape: the
// focus lands on the list row of the dossier left, in the Research list it was opened from, in view.
TEST_P(BackToResearch, LandsOnTheRowOfTheDossierLeft)
{
    const double zoom = GetParam();
    const struct
    {
        const char *name;
        ResearchMode mode;
        std::function<void(AppState &)> open;
        std::function<bool(SelectableList *, const QString &)> isRowOf; // the list's row of that id is the dossier's
    } cases[] = {
        {"stock dossier", ResearchMode::stocks,
         [](AppState &app) { app.setResearchOpenSubject(QStringLiteral("INFY")); },
         [](SelectableList *list, const QString &id) {
             auto *card = qobject_cast<DossierCard *>(list->row(id));
             return card && card->dossier().subject == QStringLiteral("INFY");
         }},
        {"IPO dossier", ResearchMode::ipos,
         [](AppState &app) { app.setIpoOpenOfferingID(QStringLiteral("ipo_nilgiri")); },
         [](SelectableList *, const QString &id) { return id == QStringLiteral("ipo_nilgiri"); }},
    };
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = boot(shell, zoom);
    for (const auto &c : cases) {
        for (const bool byEscape : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byEscape ? ", Escape" : ", Space on Back"));
            ControlTraffic traffic(*shell.app);
            openResearch(*shell.app, c.mode);
            ASSERT_TRUE(traffic.awaitAnswered());
            ASSERT_TRUE(test::layoutsSettled());
            c.open(*shell.app);
            ASSERT_TRUE(traffic.awaitAnswered());
            QWidget *page = pageOf(window);
            QAbstractButton *back = nullptr;
            ASSERT_TRUE(test::eventually(
                [&] { return (back = qobject_cast<QAbstractButton *>(shownAt(page, {QStringLiteral("research.back")}))); }));
            ASSERT_TRUE(focusByKeyboard(back));
            if (byEscape)
                QTest::keyClick(back, Qt::Key_Escape);
            else
                QTest::keyClick(back, Qt::Key_Space);
            ASSERT_TRUE(test::eventually([&] { return !back || !back->isVisible(); }));
            ASSERT_TRUE(test::layoutsSettled());
            EXPECT_EQ(focusFaultIn(page), QString());
            auto *list = qobject_cast<SelectableList *>(QApplication::focusWidget());
            ASSERT_TRUE(list) << "the focus is on " << focusName().toStdString();
            ASSERT_TRUE(list->selectedId());
            EXPECT_TRUE(c.isRowOf(list, *list->selectedId())) << "the row of " << list->selectedId()->toStdString();
            EXPECT_TRUE(list->showsFocusRing());
            SelectableRow *row = list->row(*list->selectedId());
            ASSERT_TRUE(row);
            EXPECT_EQ(placeFault(row), QString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothZooms, BackToResearch, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double> &info) { return zoomName(info.param); });

// Valuation's Retry pressed with Space on a stock dossier, the blocks coming this time: while they are fetched the
// kit's mark keeps Retry's place, and once they show (no Retry any more) the focus is on a shown control of the
// page beside the card, and Tab goes on from there, not from the top of the page.
TEST_P(ValuationRetry, ThatBringsTheBlocksLeavesTheFocusBesideTheCard)
{
    const double zoom = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    const QJsonObject failing{
        {"GET /research/valuation", QJsonObject{{"status", 500}, {"json", QJsonObject{{"detail", "screens unavailable"}}}}}};
    MainWindow &window = boot(shell, zoom, failing);
    ControlTraffic traffic(*shell.app);
    openResearch(*shell.app, ResearchMode::stocks, QStringLiteral("TCS"));
    ASSERT_TRUE(traffic.awaitAnswered());
    QWidget *page = pageOf(window);
    QAbstractButton *retry = nullptr;
    ASSERT_TRUE(test::eventually(
        [&] {
            return (retry = qobject_cast<QAbstractButton *>(shownAt(page, {QStringLiteral("dossier.valuationRetry")})));
        }));
    ASSERT_TRUE(focusByKeyboard(retry));
    ASSERT_TRUE(test::layoutsSettled());
    ASSERT_EQ(placeFault(retry), QString());

    const QString gate = QStringLiteral("valuation-comes");
    shell.fakeCore->setScenario(
        {{"demo", true}, {"control", QJsonObject{{"GET /research/valuation", QJsonObject{{"hold", gate}}}}}});
    QTest::keyClick(retry, Qt::Key_Space);
    ASSERT_TRUE(test::eventually([&] { return shownAt(page, {QStringLiteral("dossier.valuationFetching")}); }));
    EXPECT_EQ(QApplication::focusWidget(), FocusPlace::holder()) << "the focus is on " << focusName().toStdString();
    EXPECT_EQ(spokenNameOf(QApplication::focusWidget()), QStringLiteral("Retry the core valuation"));
    QFile release(shell.fakeCore->dataDir() + u'/' + gate);
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    ASSERT_TRUE(test::eventually([&] { return shownAt(page, {QStringLiteral("dossier.screen.pe_ratio")}); }));
    ASSERT_TRUE(traffic.awaitAnswered());
    ASSERT_TRUE(test::layoutsSettled());
    QWidget *focus = QApplication::focusWidget();
    EXPECT_EQ(focusFaultIn(page), QString());
    ASSERT_TRUE(focus);
    EXPECT_NE(focus, FocusPlace::holder()) << "the place of a Retry that will not come back is kept";
    EXPECT_TRUE(focus->isEnabled()) << "the focus is on " << focusName().toStdString();
    EXPECT_EQ(placeFault(focus), QString());
    EXPECT_FALSE(shownAt(page, {QStringLiteral("dossier.valuation")})->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Tab);
    EXPECT_EQ(focusFaultIn(page), QString()) << "Tab from there";
}

INSTANTIATE_TEST_SUITE_P(BothZooms, ValuationRetry, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double> &info) { return zoomName(info.param); });

// Chat's Send pressed from the keyboard and by a screen reader's press action, the window led by the keyboard or
// not: while the reply runs the focus is on Stop, shown, enabled and drawn with its ring; never on Send gone off.
TEST_P(ChatSend, WhileTheReplyRunsTheFocusIsOnStopWithItsRing)
{
    Chat chat;
    ASSERT_NO_FATAL_FAILURE(openChat(chat));
    int turn = 0;
    for (const quorvanta::test::Press how : {quorvanta::test::Press::key, quorvanta::test::Press::pressAction}) {
        for (const bool keyboardLed : {true, false}) {
            SCOPED_TRACE(std::string(quorvanta::test::pressName(how)) + (keyboardLed ? ", keyboard-led" : ", not"));
            // The reply waits at the core until the checks are done.
            const QString gate = QStringLiteral("chat-reply-%1").arg(++turn);
            ASSERT_NO_FATAL_FAILURE(sendHeld(chat, how, gate, keyboardLed));
            ASSERT_TRUE(test::layoutsSettled());
            EXPECT_EQ(focusFaultIn(chat.page), QString()) << "while the reply runs";
            EXPECT_EQ(QApplication::focusWidget(), chat.stop) << "the focus is on " << focusName().toStdString();
            EXPECT_TRUE(chat.stop->isEnabled());
            EXPECT_EQ(placeFault(chat.stop), QString());
            // The ring: the focus ring's colour round Stop, which is drawn in another.
            EXPECT_GE(focusRingPixelsRound(*chat.window, chat.stop), chat.stop->width()) << "no ring round Stop";
            EXPECT_TRUE(chat.shell.app->chat().isThinking) << "the reply ended before the checks";
            ASSERT_NO_FATAL_FAILURE(releaseReply(chat, gate));
        }
    }
}

// A part of a page that goes with the focus on a control in it, the change coming from elsewhere than the focus (a
// voice command showing a settings pane, the Research type set by a command rather than from its picker): the focus
// goes to the control the kit hands it to in what came in the part's place, in view; never along the Tab chain to
// the sidebar, nor to nothing. The IPOs' side, put aside while another type shows, does not keep the focus either.
TEST_P(PartsThatGo, HandTheFocusToWhatCameInTheirPlace)
{
    const double zoom = GetParam();
    const auto settingsPane = [](QWidget *page) -> QWidget * {
        auto *view = page->findChild<SettingsView *>();
        return view ? view->pane() : nullptr;
    };
    const auto researchSurface = [](QWidget *page) -> QWidget * {
        auto *hub = page->findChild<ResearchHubView *>();
        return hub ? hub->surface() : nullptr;
    };
    const auto named = [](const QString &name) {
        return [name](QWidget *part) -> QWidget * {
            for (QWidget *w : part->findChildren<QWidget *>(name))
                if (w->isVisible() && w->isEnabled())
                    return w;
            return nullptr;
        };
    };
    const auto lastStop = [](QWidget *part) -> QWidget * {
        const QList<QWidget *> stops = stopsIn(part);
        return stops.isEmpty() ? nullptr : stops.last();
    };
    const auto firstList = [](QWidget *part) -> QWidget * {
        auto *list = part->findChild<SelectableList *>();
        return list && list->isVisible() && (list->focusPolicy() & Qt::TabFocus) ? list : nullptr;
    };
    const auto showSettings = [](SettingsPane pane) {
        return [pane](AppState &app) {
            app.setSelection(NavItem::settings);
            app.setSettingsPane(pane);
        };
    };
    const auto spoken = [](SettingsPane pane) { return [pane](AppState &app) { app.voiceShowSettings(pane); }; };
    const auto research = [](ResearchMode mode) { return [mode](AppState &app) { openResearch(app, mode); }; };
    const auto setMode = [](ResearchMode mode) { return [mode](AppState &app) { app.setResearchMode(mode); }; };
    const struct
    {
        const char *name;
        std::function<void(AppState &)> open;
        std::function<QWidget *(QWidget *page)> part; // the part that goes, and later what came in its place
        std::function<QWidget *(QWidget *part)> control;
        std::function<void(AppState &)> change;
    } cases[] = {
        {"a key's field in Settings › Keys, Models spoken", showSettings(SettingsPane::keys), settingsPane,
         named(QStringLiteral("secretRowField")), spoken(SettingsPane::models)},
        {"the last control of Settings › Models, Keys spoken", showSettings(SettingsPane::models), settingsPane, lastStop,
         spoken(SettingsPane::keys)},
        {"the last control of Settings › Account, Support spoken", showSettings(SettingsPane::account), settingsPane,
         lastStop, spoken(SettingsPane::support)},
        {"the stocks list, the system audit set", research(ResearchMode::stocks), researchSurface, firstList,
         setMode(ResearchMode::system)},
        {"the system audit's subject, the IPOs set", research(ResearchMode::system), researchSurface,
         named(QStringLiteral("audit.subject")), setMode(ResearchMode::ipos)},
        {"the IPOs' search, the stocks set", research(ResearchMode::ipos), researchSurface, named(QStringLiteral("query")),
         setMode(ResearchMode::stocks)},
        {"the stocks list, the IPOs kept set", research(ResearchMode::stocks), researchSurface, firstList,
         setMode(ResearchMode::ipos)},
    };
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = boot(shell, zoom);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ControlTraffic traffic(*shell.app);
        c.open(*shell.app);
        ASSERT_TRUE(traffic.awaitAnswered());
        QWidget *page = pageOf(window);
        QPointer<QWidget> part;
        QWidget *control = nullptr;
        ASSERT_TRUE(test::eventually([&] { return (part = c.part(page)) && (control = c.control(part)); }))
            << "no control to start from";
        ASSERT_TRUE(focusByKeyboard(control));
        if (auto *list = qobject_cast<SelectableList *>(control)) {
            QTest::keyClick(list, Qt::Key_Down); // on a row, as a user going down the list is
            ASSERT_TRUE(list->selectedId());
        }
        ASSERT_TRUE(test::layoutsSettled());
        EXPECT_EQ(focusPlaceFault(control), QString()) << "before the change";
        const std::string from = test::walk::nameOf(control).toStdString();

        c.change(*shell.app);
        ASSERT_TRUE(traffic.awaitAnswered());
        ASSERT_TRUE(test::layoutsSettled());
        QWidget *into = c.part(page);
        ASSERT_TRUE(into && into != part) << "the part did not change";
        QWidget *focus = QApplication::focusWidget();
        EXPECT_EQ(focusFaultIn(page), QString());
        ASSERT_TRUE(focus);
        EXPECT_TRUE(into->isAncestorOf(focus)) << "the focus is on " << focusName().toStdString();
        EXPECT_NE(focus, FocusPlace::holder()) << "the place is still kept, with controls there";
        EXPECT_TRUE(focus->isEnabled()) << "the focus is on " << focusName().toStdString();
        EXPECT_EQ(focusPlaceFault(focus), QString());
        std::cout << zoomName(zoom) << ", " << c.name << ": from " << from << " to " << focusName().toStdString()
                  << " at y " << focus->mapTo(&window, QPoint(0, 0)).y() << " in the window\n";
    }
}

INSTANTIATE_TEST_SUITE_P(BothZooms, PartsThatGo, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double> &info) { return zoomName(info.param); });

// The reply over with the focus on Stop (pressed from the keyboard or by a screen reader, the window not led by the
// keyboard): Send comes back off, the message field being empty, and the kit's mark keeps its place with the focus.
// The mark shows the ring round Send's place as Send shows its own, whenever it has the focus.
TEST_P(ChatSend, WhenTheReplyEndsTheMarkKeepingSendsPlaceShowsItsRing)
{
    Chat chat;
    ASSERT_NO_FATAL_FAILURE(openChat(chat));
    int turn = 0;
    for (const quorvanta::test::Press how : {quorvanta::test::Press::key, quorvanta::test::Press::pressAction}) {
        SCOPED_TRACE(quorvanta::test::pressName(how));
        const QString gate = QStringLiteral("chat-ends-%1").arg(++turn);
        ASSERT_NO_FATAL_FAILURE(sendHeld(chat, how, gate, /*keyboardLed=*/false));
        ASSERT_EQ(QApplication::focusWidget(), chat.stop);
        ASSERT_NO_FATAL_FAILURE(releaseReply(chat, gate));
        ASSERT_TRUE(test::layoutsSettled());
        ASSERT_TRUE(chat.send->isVisible());
        ASSERT_FALSE(chat.send->isEnabled()) << "Send is on with an empty message";
        ASSERT_TRUE(FocusPlace::holder());
        EXPECT_EQ(QApplication::focusWidget(), FocusPlace::holder()) << "the focus is on " << focusName().toStdString();
        EXPECT_EQ(FocusPlace::heldFor(), chat.send);
        EXPECT_FALSE(chat.window->testAttribute(Qt::WA_KeyboardFocusChange));
        EXPECT_GE(focusRingPixelsRound(*chat.window, chat.send), chat.send->width()) << "no ring round Send's place";
    }
}

INSTANTIATE_TEST_SUITE_P(BothZooms, ChatSend, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double> &info) { return zoomName(info.param); });

} // namespace quorvanta::testing
