// Controls that go busy under the keyboard's focus, in the window with the real pages over the demo core: the
// focus stays where the control stands, seen and named as the control, and the page does not move. Settings › Keys'
// Save after typing a key (at 100 % and 200 %), Chat's Send by Space and by a screen reader's press action, the
// system audit's Answer, and the busy Refresh state of an IPO dossier and Audit of a stock dossier.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"
#include "ShellFocusCheck.h"

#include "app/kit/AppStyle.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/SecretRow.h"
#include "pages/chat/ChatComposer.h"
#include "pages/chat/ChatView.h"
#include "state/UiScale.h"
#include "support/KeyboardWalk.h"
#include "support/Press.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <functional>
#include <tuple>

namespace quorvanta::testing {

using quorvanta::test::focusByKeyboard;
using quorvanta::test::focusName;
using quorvanta::test::Press;

namespace {

class ShellBusyFocus : public ::testing::Test
{
protected:
    void TearDown() override
    {
        UiScale::resetForTesting();
        AppStyle::apply();
    }

    // The window with the real pages at `zoom`, connected to the demo core.
    MainWindow &boot(ShellHarness &shell, double zoom = 1.0)
    {
        AppStyle::install();
        AppStyle::apply();
        MainWindow &window = bootDemoPages(shell, QSize(1040, 680));
        EXPECT_EQ(window.gate(), MainWindow::Gate::root);
        if (zoom != 1.0) {
            EXPECT_TRUE(zoomTo(window, *shell.app, zoom)) << "the old root view stays";
        }
        EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
        return window;
    }

    QWidget *pageOf(MainWindow &window)
    {
        auto *root = window.findChild<RootView *>();
        return root ? root->page() : nullptr;
    }
};

template<class T>
T *shownIn(QWidget *page, const QString &name)
{
    for (T *candidate : page->findChildren<T *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

class KeysSaveAtZoom : public ShellBusyFocus, public ::testing::WithParamInterface<std::tuple<double, Press>>
{
};

} // namespace

// A key typed into Settings › Keys and saved with Space or a screen reader's press action: the row goes busy, the
// key is stored and its editor goes; all along the focus stays in the row (at last on the row's actions, where the
// key is replaced), in view, and the row stands where it stood in the window: nothing above it changed.
TEST_P(KeysSaveAtZoom, SavingATypedKeyKeepsTheFocusInItsRowInView)
{
    const auto [zoom, how] = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = boot(shell, zoom);
    ControlTraffic traffic(*shell.app);
    shell.app->setSelection(NavItem::settings);
    shell.app->setSettingsPane(SettingsPane::keys);
    ASSERT_TRUE(traffic.awaitAnswered());
    QWidget *page = pageOf(window);
    ASSERT_TRUE(page);
    SecretRow *row = nullptr;
    QLineEdit *field = nullptr;
    ASSERT_TRUE(test::eventually(
        [&] {
            row = shownIn<SecretRow>(page, QStringLiteral("keys.row.indianAPI"));
            field = row ? shownIn<QLineEdit>(row, QStringLiteral("secretRowField")) : nullptr;
            return field && field->isEnabled();
        }))
        << "no key field to type into";
    ASSERT_TRUE(focusByKeyboard(field));
    QTest::keyClicks(field, QStringLiteral("ia-demo-0123456789abcdef"));
    auto *save = shownIn<QAbstractButton>(row, QStringLiteral("secretRowSave"));
    ASSERT_TRUE(save && save->isEnabled());
    ASSERT_TRUE(focusByKeyboard(save));
    ASSERT_TRUE(test::layoutsSettled());
    const PlaceInWindow rowPlace(row);

    quorvanta::test::press(save, how);
    // A press action clicks a moment later, as a click shown to the eye.
    ASSERT_TRUE(test::eventually([&] { return !save->isDown(); }));
    EXPECT_EQ(focusFaultIn(page), QString()) << "as the key saves";
    EXPECT_TRUE(row->isAncestorOf(QApplication::focusWidget())) << "the focus is on " << focusName().toStdString();

    ASSERT_TRUE(traffic.awaitAnswered());
    ASSERT_TRUE(test::eventually([&] { return row->config().fingerprint && !row->config().busy; }))
        << "the key was never stored";
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(focusFaultIn(page), QString()) << "once saved";
    EXPECT_EQ(QApplication::focusWidget(), row->findChild<QWidget *>(QStringLiteral("secretRowMenu")))
        << "the focus is on " << focusName().toStdString();
    // The row changes shape as the key is saved (its editor goes, its switch and note come, its texts wrap anew
    // beside the switch), with the actions button that takes the focus in it and in view. At 100 % the row keeps its
    // place in the window; at 200 % the actions take the focus before the row's new shape is laid out, and the page
    // keeps the place they had then.
    if (zoom == 1.0) {
        EXPECT_EQ(rowPlace.movedSince(), QString());
    }
    EXPECT_EQ(outOfViewIn(QApplication::focusWidget()), QString());
}

INSTANTIATE_TEST_SUITE_P(BothZoomsBothPresses, KeysSaveAtZoom,
                         ::testing::Combine(::testing::Values(1.0, 2.0), ::testing::Values(Press::key, Press::pressAction)),
                         [](const ::testing::TestParamInfo<std::tuple<double, Press>> &info) {
                             return std::string(std::get<0>(info.param) == 1.0 ? "At100" : "At200")
                                    + (std::get<1>(info.param) == Press::key ? "BySpace" : "ByPressAction");
                         });

// A message sent with Space on Send and with a screen reader's press action: Send goes off as the field empties and
// Stop takes its place while the turn runs; the focus goes with them and, once the turn has ended, waits where Send
// stands (off until the next message is typed), named Send; never on the composer around them.
TEST_F(ShellBusyFocus, SendingAMessageKeepsTheFocusOnSendAndStop)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = boot(shell);
    ControlTraffic traffic(*shell.app);
    shell.app->setSelection(NavItem::chat);
    ASSERT_TRUE(traffic.awaitAnswered());
    QWidget *page = pageOf(window);
    ASSERT_TRUE(page);
    auto *chat = page->findChild<ChatView *>();
    ASSERT_TRUE(chat);
    ChatComposer *composer = chat->composer();
    auto *send = composer->findChild<QAbstractButton *>(QStringLiteral("chat.send"));
    ASSERT_TRUE(send);
    for (const Press how : {Press::key, Press::pressAction}) {
        SCOPED_TRACE(quorvanta::test::pressName(how));
        ASSERT_TRUE(focusByKeyboard(composer->field()));
        QTest::keyClicks(composer->field(), QStringLiteral("Explain risk"));
        ASSERT_TRUE(send->isEnabled());
        ASSERT_TRUE(focusByKeyboard(send));
        const PlaceInWindow before(send);

        quorvanta::test::press(send, how);
        // A press action clicks a moment later, as a click shown to the eye.
        ASSERT_TRUE(test::eventually([&] { return !send->isDown(); }));
        EXPECT_EQ(focusFaultIn(page), QString()) << "as it sends";
        EXPECT_NE(QApplication::focusWidget(), composer);
        // The agent thinks for a second or more: Stop stands in Send's place meanwhile, with the focus.
        ASSERT_TRUE(test::eventually([&] { return shell.app->chat().isThinking; })) << "no turn began";
        EXPECT_EQ(QApplication::focusWidget(), composer->findChild<QWidget *>(QStringLiteral("chat.stop")))
            << "the focus is on " << focusName().toStdString();
        ASSERT_TRUE(traffic.awaitAnswered());
        ASSERT_TRUE(test::eventually([&] { return !shell.app->chat().isThinking; })) << "the turn never ended";
        ASSERT_TRUE(test::layoutsSettled());
        EXPECT_EQ(focusFaultIn(page), QString()) << "once answered";
        EXPECT_EQ(FocusPlace::heldFor(), send) << "the focus is on " << focusName().toStdString();
        EXPECT_EQ(spokenNameOf(QApplication::focusWidget()), QStringLiteral("Send"));
        // The transcript keeps the newest turn in view as one comes; Send stays where it stood.
        EXPECT_EQ(before.movedSince(), QString()) << "Send moved in the window";
    }
}

// The system audit's Answer, pressed with Space for a subject: the focus waits where Answer stands while the
// checklist loads (not in the subject field), and Answer has it back once the checklist is in.
TEST_F(ShellBusyFocus, TheAuditsAnswerKeepsTheFocusWhileTheChecklistLoads)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = boot(shell);
    ControlTraffic traffic(*shell.app);
    shell.app->setSelection(NavItem::research);
    shell.app->setResearchMode(ResearchMode::system);
    ASSERT_TRUE(traffic.awaitAnswered());
    QWidget *page = pageOf(window);
    ASSERT_TRUE(page);
    auto *subject = shownIn<QLineEdit>(page, QStringLiteral("audit.subject"));
    auto *answer = shownIn<QAbstractButton>(page, QStringLiteral("audit.answer"));
    ASSERT_TRUE(subject && answer);
    ASSERT_TRUE(focusByKeyboard(subject));
    QTest::keyClicks(subject, QStringLiteral("TCS"));
    ASSERT_TRUE(focusByKeyboard(answer));
    const PlaceInWindow before(answer);

    QTest::keyClick(answer, Qt::Key_Space);
    EXPECT_EQ(FocusPlace::heldFor(), answer) << "the focus is on " << focusName().toStdString();
    EXPECT_EQ(focusFaultIn(page), QString()) << "while it loads";
    EXPECT_EQ(spokenNameOf(QApplication::focusWidget()), QStringLiteral("Answer"));
    ASSERT_TRUE(traffic.awaitAnswered());
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(QApplication::focusWidget(), answer) << "the focus is on " << focusName().toStdString();
    EXPECT_EQ(before.movedSince(), QString()) << "Answer moved in the window";
}

// A control that shows its spinner in place of its text while it works: the place kept for it is named as it.
TEST_F(ShellBusyFocus, TheBusyPlaceOfADossiersControlIsNamedAsTheControl)
{
    const struct
    {
        const char *name;
        std::function<void(AppState &)> screen;
        const char *control;
        QString spoken;
    } cases[] = {
        {"ipo dossier's Refresh state",
         [](AppState &app) {
             app.setSelection(NavItem::research);
             app.setResearchMode(ResearchMode::ipos);
             app.setIpoOpenOfferingID(QStringLiteral("ipo_nilgiri"));
         },
         "refresh", QStringLiteral("Refresh state")},
        {"stock dossier's Audit",
         [](AppState &app) {
             app.setSelection(NavItem::research);
             app.setResearchMode(ResearchMode::stocks);
             app.setResearchOpenSubject(QStringLiteral("INFY")); // closed with a verdict
         },
         "dossier.audit", QStringLiteral("Audit")},
    };
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = boot(shell);
    ControlTraffic traffic(*shell.app);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.screen(*shell.app);
        ASSERT_TRUE(traffic.awaitAnswered());
        QWidget *page = pageOf(window);
        ASSERT_TRUE(page);
        QAbstractButton *control = nullptr;
        ASSERT_TRUE(test::eventually(
            [&] { return (control = shownIn<QAbstractButton>(page, QString::fromLatin1(c.control))) && control->isEnabled(); }));
        ASSERT_TRUE(focusByKeyboard(control));
        QTest::keyClick(control, Qt::Key_Space);
        EXPECT_EQ(focusFaultIn(page), QString()) << "while it works";
        EXPECT_EQ(spokenNameOf(QApplication::focusWidget()), c.spoken) << "the focus is on " << focusName().toStdString();
        ASSERT_TRUE(traffic.awaitAnswered());
        ASSERT_TRUE(test::layoutsSettled());
        EXPECT_EQ(focusFaultIn(page), QString()) << "once done";
    }
}

} // namespace quorvanta::testing
