// Every control the keyboard reaches on every page and Settings pane, in the smallest window with the real pages
// over the demo core, at 100 % and at 200 %, pressed with Space and with a screen reader's press action from the
// keyboard's focus on it: any confirmation is answered, any sheet or menu closed, and once what the press set off
// has settled the focus is in the page, on a visible control (or the place kept for one still busy) that a screen
// reader names, in view, and the control pressed stands where it stood in the window. A stage header is pressed with
// the stage above it open, so that the press closes content above it. A press that goes to another page, pane or
// dossier is counted as such, and the screen is opened again. Sign Out and Re-run Setup are left out: they leave the
// window for the sign-in and the set-up screens. One test per screen and zoom.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"
#include "ShellFocusCheck.h"

#include "accounts/KeyringThread.h"
#include "app/kit/AppStyle.h"
#include "app/shell/RootView.h"
#include "pages/dossier/DossierDetailView.h"
#include "support/KeyboardWalk.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <iostream>

namespace quorvanta::testing {

using quorvanta::test::focusByKeyboard;

namespace {

struct WalkScreen
{
    std::string name;
    std::function<void(AppState &)> screen;
    // Readies the page before each press: a control that takes a press only once something is typed.
    std::function<void(QWidget *page)> ready = {};
    // Parts that follow what comes in by design (a transcript pinned to its newest turn): the place of a control in
    // them is not checked.
    QStringList followers = {};
    double zoom = 1.0;
};

// A stage header about to be pressed has the stage above it open: the press opens its own and closes that one.
void openTheStageAbove(QWidget *page, QWidget *control)
{
    QWidget *row = control->parentWidget();
    auto *detail = page->findChild<DossierDetailView *>();
    if (!detail || control->objectName() != QStringLiteral("toggle") || !row
        || !row->objectName().startsWith(QStringLiteral("dossier.stage.")) || !row->parentWidget())
        return;
    const QString prefix = QStringLiteral("dossier.stage.");
    QWidget *above = nullptr;
    for (QWidget *sibling : row->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (sibling->isVisible() && sibling->objectName().startsWith(prefix) && sibling->y() < row->y()
            && (!above || sibling->y() > above->y()))
            above = sibling;
    if (above)
        detail->setExpandedStage(above->objectName().mid(prefix.size()));
}

// Types `text` into each shown, empty field of that name in the page.
void typeInto(QWidget *page, const QString &name, const QString &text)
{
    for (QWidget *field : page->findChildren<QWidget *>(name)) {
        if (!field->isVisible() || !field->isEnabled())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(field); line && line->text().isEmpty())
            line->setText(text);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(field); plain && plain->toPlainText().isEmpty())
            plain->setPlainText(text);
    }
}

QList<WalkScreen> walkScreens()
{
    const auto page = [](NavItem item) { return [item](AppState &app) { app.setSelection(item); }; };
    const auto pane = [](SettingsPane settings) {
        return [settings](AppState &app) {
            app.setSelection(NavItem::settings);
            app.setSettingsPane(settings);
        };
    };
    QList<WalkScreen> screens100{
        {"chat", page(NavItem::chat),
         [](QWidget *p) { typeInto(p, QStringLiteral("chat.draft"), QStringLiteral("Explain risk")); },
         // The transcript and the page keep the newest turn in view as one comes; the composer fits its draft (a
         // draft sent gives way to the placeholder's lines).
         {QStringLiteral("chat.transcript"), QStringLiteral("pageScroll"), QStringLiteral("chat.composer")}},
        {"portfolio", page(NavItem::portfolio)},
        {"research-stocks", [](AppState &app) { openResearch(app, ResearchMode::stocks); }},
        {"research-ipos", [](AppState &app) { openResearch(app, ResearchMode::ipos); }},
        {"research-system", [](AppState &app) { openResearch(app, ResearchMode::system); },
         [](QWidget *p) { typeInto(p, QStringLiteral("audit.subject"), QStringLiteral("TCS")); }},
        // A dossier paused part-way with data asked for, and one closed with a verdict and its audit.
        {"stock-dossier-paused", [](AppState &app) { openResearch(app, ResearchMode::stocks, QStringLiteral("TCS")); }},
        {"stock-dossier-closed", [](AppState &app) { openResearch(app, ResearchMode::stocks, QStringLiteral("INFY")); }},
        {"ipo-dossier",
         [](AppState &app) { openResearch(app, ResearchMode::ipos, std::nullopt, QStringLiteral("ipo_nilgiri")); }},
        {"news", page(NavItem::news)},
    };
    for (const SettingsPane settings : SettingsPanes::all()) {
        WalkScreen screen{"settings-" + SettingsPanes::rawValue(settings).toStdString(), pane(settings)};
        if (settings == SettingsPane::keys)
            screen.ready = [](QWidget *p) { typeInto(p, QStringLiteral("secretRowField"), QStringLiteral("ia-demo-0123456789abcdef")); };
        screens100 << screen;
    }
    QList<WalkScreen> screens;
    for (const double zoom : {1.0, 2.0})
        for (WalkScreen screen : screens100) {
            screen.zoom = zoom;
            if (zoom != 1.0)
                screen.name += "-" + std::to_string(int(zoom * 100));
            screens << screen;
        }
    return screens;
}

// Which screen the window shows: a press that changes it went elsewhere.
struct ScreenMark
{
    NavItem selection;
    SettingsPane pane;
    ResearchMode mode;
    std::optional<QString> subject;
    std::optional<QString> offering;
    double zoom;
    bool operator==(const ScreenMark &) const = default;

    QString describe() const
    {
        return QStringLiteral("%1/%2/%3/%4/%5 at %6")
            .arg(NavItems::rawValue(selection), SettingsPanes::rawValue(pane))
            .arg(int(mode))
            .arg(subject.value_or(QStringLiteral("-")), offering.value_or(QStringLiteral("-")))
            .arg(zoom);
    }

    static ScreenMark of(const AppState &app)
    {
        return {app.shell().selection, app.shell().settingsPane, app.research().researchMode,
                app.research().researchOpenSubject, app.ipo().ipoOpenOfferingID, app.shell().uiZoom};
    }
};

// Sign Out and Re-run Setup leave the window's pages for the sign-in and the set-up screens.
bool leavesTheWindow(QWidget *control)
{
    return control->objectName() == QStringLiteral("account.signOut")
           || control->objectName() == QStringLiteral("support.rerunSetup");
}

// What the keyboard user meets on a control, to find it again after a press: its kind, name and what it is called.
QString keyOf(QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u'|' + widget->objectName() + u'|'
           + spokenNameOf(widget);
}

bool isStop(QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
           && !widget->focusProxy() && !qobject_cast<QAbstractScrollArea *>(widget) && widget != FocusPlace::holder();
}

// The page's stops in the window's Tab order, each with its key and the count of stops with that key before it.
QList<QPair<QString, QWidget *>> stopsOf(QWidget *window, QWidget *page)
{
    QList<QPair<QString, QWidget *>> stops;
    QHash<QString, int> seen;
    int guard = 0;
    for (QWidget *w = window->nextInFocusChain(); w && w != window && guard < 5000; w = w->nextInFocusChain(), ++guard) {
        if (!page->isAncestorOf(w) || !isStop(w))
            continue;
        const QString key = keyOf(w);
        stops.append({key + u'#' + QString::number(seen[key]++), w});
    }
    return stops;
}

// The action a screen reader presses the control with: its press action, a switch's Toggle, or a menu button's
// ShowMenu.
QString pressActionOf(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    if (!actions)
        return {};
    const QStringList names = actions->actionNames();
    for (const QString &name : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction(),
                                QAccessibleActionInterface::showMenuAction()})
        if (names.contains(name))
            return name;
    return {};
}

// Answers what a press opens while it is open: a confirmation with its action (the button that is not Cancel), any
// other sheet with Escape, a menu or popover by closing it. A menu runs its own loop inside the press, so this
// watches from a timer.
class Answerer
{
public:
    // `confirm`: a confirmation is answered with its action, else with Cancel.
    explicit Answerer(bool confirm = false) : m_confirm(confirm)
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    QStringList opened;
    bool confirmed = false; // a confirmation came

    void answer()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened << QStringLiteral("popup ") + test::walk::nameOf(popup);
            popup->close();
            return;
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            // Escape once; a sheet still open at the next look is closed as its window's close button would.
            if (m_answered.contains(dialog)) {
                dialog->reject();
                return;
            }
            m_answered << dialog;
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                opened << QStringLiteral("confirmation \"") + box->text() + u'"';
                confirmed = true;
                for (QAbstractButton *button : box->buttons())
                    if ((box->buttonRole(button) != QMessageBox::RejectRole) == m_confirm) {
                        button->click();
                        return;
                    }
                box->reject();
                return;
            }
            opened << QStringLiteral("sheet ") + test::walk::nameOf(dialog);
            // The window manager activates a sheet as it opens: Escape is the sheet's, not the window's under it.
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            QWidget *inside = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(inside, Qt::Key_Escape);
            return;
        }
    }

    bool anyOpen() const
    {
        if (QApplication::activePopupWidget())
            return true;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top) && top->isVisible())
                return true;
        return false;
    }

private:
    bool m_confirm = false;
    QTimer m_timer;
    QList<QPointer<QDialog>> m_answered;
};

struct WalkFigures
{
    int controls = 0;
    int pressed = 0;
    int kept = 0;
    int still = 0;
    int navigated = 0;
    int shortened = 0; // of `still`: the page could scroll no further, so the control could not stay
    QStringList faults;
    QStringList notes;
};

// The top of the widget in the window.
int topInWindow(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

// The innermost scroll area holding the widget stands at an end of its scroll (it can go no further that way).
bool scrollAtAnEnd(const QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up); area && area->viewport()->isAncestorOf(widget)) {
            const QScrollBar *bar = area->verticalScrollBar();
            return bar->value() == bar->minimum() || bar->value() == bar->maximum();
        }
    return false;
}

// The widget stands in one of the parts named (those that follow what comes in by design).
bool inFollower(const QWidget *widget, const QStringList &followers)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (followers.contains(up->objectName()))
            return true;
    return false;
}

class ShellControlWalk : public ::testing::TestWithParam<WalkScreen>
{
protected:
    void TearDown() override
    {
        UiScale::resetForTesting();
        AppStyle::apply();
    }
};

void PrintTo(const WalkScreen &screen, std::ostream *out)
{
    *out << screen.name;
}

} // namespace

TEST_P(ShellControlWalk, EveryControlPressedKeepsTheFocusInThePageWhereItStood)
{
    const WalkScreen &walkScreen = GetParam();
    DemoWindow demo(QSize(1040, 680));
    ShellHarness &shell = demo.shell;
    MainWindow &window = demo.window;
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    ControlTraffic traffic(*shell.app);
    AppState &app = *shell.app;

    QPointer<RootView> root;
    QPointer<QWidget> page;
    const auto settle = [&](const Answerer &answerer) {
        EXPECT_TRUE(test::eventually([&] { return !answerer.anyOpen(); })) << "a sheet stayed open";
        EXPECT_TRUE(traffic.awaitAnswered()) << "what a press set off never ended";
        root = window.findChild<RootView *>();
        EXPECT_TRUE(root) << "no root view";
        if (root) {
            EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); })) << "the page never came to rest";
        }
        EXPECT_TRUE(test::layoutsSettled());
        // A sheet closed gives the window back its activation, as the window manager does.
        if (QApplication::activeWindow() != &window) {
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(test::eventually([&] { return QApplication::activeWindow() == &window; }))
                << "the window never took its activation back";
        }
        page = root ? root->page() : nullptr;
    };
    const auto openScreen = [&] {
        Answerer answerer;
        walkScreen.screen(app);
        settle(answerer);
        // The walk finds Update among the stops only while no gather runs.
        if (app.shell().selection == NavItem::news) {
            EXPECT_TRUE(newsAtRest(app)) << "the news never came to rest";
        }
    };
    if (walkScreen.zoom != 1.0) {
        ASSERT_TRUE(zoomTo(window, app, walkScreen.zoom)) << "the old root view stays";
    }
    openScreen();
    ASSERT_TRUE(page);
    const ScreenMark home = ScreenMark::of(app);

    // The keyboard's way through the page first, so that rows made as Tab comes near them are there.
    ASSERT_TRUE(focusByKeyboard(root->navList()));
    for (int i = 0; i < 400; ++i) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == from || !page->isAncestorOf(now))
            break;
    }
    ASSERT_TRUE(test::layoutsSettled());
    if (walkScreen.ready)
        walkScreen.ready(page);
    QStringList keys;
    for (const auto &[key, widget] : stopsOf(&window, page))
        keys << key;

    WalkFigures figures;
    figures.controls = int(keys.size());
    for (const QString &key : keys)
        figures.notes << QStringLiteral("reached ") + key;
    // One press of the control with that key; false when it took no press at all. A confirmation it asks is
    // answered with its action when `confirm`, else with Cancel; `confirms` tells whether one came.
    const auto pressOne = [&](const QString &key, bool byAction, bool confirm, bool &confirms) -> bool {
        const QString where = key + (byAction ? QStringLiteral(", press action") : QStringLiteral(", Space"))
                              + (confirm ? QStringLiteral(", confirmed") : QString());
        if (walkScreen.ready)
            walkScreen.ready(page);
        QWidget *control = nullptr;
        for (const auto &[k, w] : stopsOf(&window, page))
            if (k == key)
                control = w;
        if (!control) {
            figures.notes << where + QStringLiteral(": not there to press");
            return true;
        }
        if (leavesTheWindow(control)) {
            figures.notes << where + QStringLiteral(": left out (leaves the window)");
            return true;
        }
        const QString action = pressActionOf(control);
        if (!qobject_cast<QAbstractButton *>(control) && action.isEmpty()) {
            figures.notes << where + QStringLiteral(": takes no press");
            return false;
        }
        if (byAction && action.isEmpty()) {
            figures.faults << where + QStringLiteral(": offers no press action");
            return true;
        }
        openTheStageAbove(page, control);
        test::settle();
        if (!focusByKeyboard(control)) {
            figures.faults << where + QStringLiteral(": takes no focus");
            return true;
        }
        test::settle();
        const int topBefore = topInWindow(control);
        const QString pressedKey = keyOf(control);
        const QString pressedName = spokenNameOf(control);
        QPointer<QWidget> pressed = control;
        {
            Answerer answerer(confirm);
            if (byAction)
                QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(action);
            else
                QTest::keyClick(control, Qt::Key_Space);
            // A press action clicks a button a moment later, as a click shown to the eye.
            if (auto *button = qobject_cast<QAbstractButton *>(control)) {
                EXPECT_TRUE(test::eventually([&] { return !pressed || !button->isDown(); })) << where.toStdString();
            }
            // Work a press sets off on the keyring's thread (a diagnostic file reads the keyring's facts) ends, and
            // its result reaches the page, before what the result opens is answered: a sheet opened after the walk
            // moved on would take the focus back to its opener from the next control pressed.
            EXPECT_TRUE(test::eventually([&] { return !app.keyringThread().busy(); }))
                << where.toStdString() << ": the keyring's thread stays busy";
            QCoreApplication::processEvents();
            settle(answerer);
            confirms = confirms || answerer.confirmed;
            if (!answerer.opened.isEmpty())
                figures.notes << where + QStringLiteral(": answered ") + answerer.opened.join(QStringLiteral(", "));
        }
        ++figures.pressed;
        if (!(ScreenMark::of(app) == home)) {
            ++figures.navigated;
            figures.notes << where + QStringLiteral(": went to ") + ScreenMark::of(app).describe();
            if (app.shell().uiZoom != home.zoom)
                (void)zoomTo(window, app, home.zoom);
            openScreen();
            return true;
        }
        if (!page) {
            figures.faults << where + QStringLiteral(": the page went");
            return true;
        }
        const QString fault = focusFaultIn(page);
        figures.notes << where + QStringLiteral(": the focus on ") + test::focusName();
        if (fault.isEmpty())
            ++figures.kept;
        else
            figures.faults << where + QStringLiteral(": ") + fault;
        // The control pressed, or the place kept for it while it is busy, stands where it stood in the window; a
        // control the focus went on to stands in view (checked above).
        QWidget *focus = QApplication::focusWidget();
        // The same control: the one pressed, one made again in its place, or the place kept for it.
        const bool same = focus
                          && (keyOf(focus) == pressedKey
                              || (focus == FocusPlace::holder() && spokenNameOf(focus) == pressedName));
        const int topAfter = focus ? topInWindow(focus) : topBefore;
        if (!same || topAfter == topBefore || (focus && inFollower(focus, walkScreen.followers))) {
            ++figures.still;
        } else if (scrollAtAnEnd(focus)) {
            ++figures.still;
            ++figures.shortened;
            figures.notes << where + QStringLiteral(": the page could scroll no further: the control from y %1 to %2")
                                         .arg(topBefore)
                                         .arg(topAfter);
        } else {
            figures.faults << where + QStringLiteral(": the control moved in the window from y %1 to %2")
                                          .arg(topBefore)
                                          .arg(topAfter);
        }
        if (same)
            figures.notes << where + QStringLiteral(": at y %1, then %2").arg(topBefore).arg(topAfter);
        return true;
    };
    // Every control answered with Cancel first, then those that ask a confirmation answered with their action, so
    // that a Restart or a Clear History does not take the controls after it away before they are pressed.
    QStringList confirming;
    for (const QString &key : keys) {
        bool confirms = false;
        for (const bool byAction : {false, true})
            if (!pressOne(key, byAction, false, confirms) || !page)
                break;
        if (confirms)
            confirming << key;
        if (!page)
            break;
    }
    for (const QString &key : confirming) {
        bool confirms = false;
        for (const bool byAction : {false, true})
            if (page)
                (void)pressOne(key, byAction, true, confirms);
    }
    EXPECT_TRUE(page) << "the screen did not open again";

    const QString summary = QStringLiteral("%1: %2 controls, %3 presses, %4 went to another screen, focus kept %5 of %6, "
                                           "control still %7 of %6 (%8 of them where the page could scroll no further)")
                                .arg(QString::fromStdString(walkScreen.name))
                                .arg(figures.controls)
                                .arg(figures.pressed)
                                .arg(figures.navigated)
                                .arg(figures.kept)
                                .arg(figures.pressed - figures.navigated)
                                .arg(figures.still)
                                .arg(figures.shortened);
    std::cout << summary.toStdString() << '\n';
    if (qEnvironmentVariableIsSet("QUORVANTA_WALK_NOTES"))
        for (const QString &note : figures.notes)
            std::cout << "  " << note.toStdString() << '\n';
    RecordProperty("walk", summary.toStdString());
    EXPECT_GT(figures.pressed, 0) << "nothing pressed";
    EXPECT_TRUE(figures.faults.isEmpty()) << figures.faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ShellControlWalk, ::testing::ValuesIn(walkScreens()),
                         [](const ::testing::TestParamInfo<WalkScreen> &info) {
                             return QString::fromStdString(info.param.name).replace(u'-', u'_').toStdString();
                         });

} // namespace quorvanta::testing
