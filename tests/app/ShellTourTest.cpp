// A keyboard user's tour of the whole application with its real pages over the fake core: every page reached by
// the sidebar's arrows, Tab through each page's controls, and the command palette opened, walked and closed, with
// motion allowed (page fades, the palette's entrance). Qt says nothing on the way: any warning it prints (a
// painter begun inside another paint, a graphics effect's source without a painter) fails the tour. In the whole
// window (the sidebar beside the page) Tab and Shift+Tab go round the same stops of every page.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"
#include "support/Settle.h"

#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"
#include "app/kit/SelectableList.h"
#include "app/kit/TintedFrame.h"
#include "app/wiring/PageWiring.h"
#include "pages/chat/ChatComposer.h"
#include "pages/chat/ChatTranscriptModel.h"
#include "pages/chat/ChatView.h"
#include "support/KeyboardWalk.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace quorvanta::testing {

namespace {

// Collects every warning Qt and the application print while it lives. The offscreen platform's notes that it
// lacks a window-system feature are the test platform's, not the application's.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        s_seen = &m_seen;
        m_previous = qInstallMessageHandler(&WarningCatcher::handle);
        s_previous = m_previous;
    }
    ~WarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_seen = nullptr;
    }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    QStringList seen() const { return m_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && s_seen
            && !message.startsWith(QLatin1String("This plugin does not support")))
            s_seen->append(message);
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList *s_seen = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_seen;
    QtMessageHandler m_previous = nullptr;
};

// What still moves in the window: each running animation with its owner, its time and its length.
QString movingParts(const QWidget *root)
{
    QStringList out;
    for (const QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>()) {
        if (animation->state() != QAbstractAnimation::Running)
            continue;
        const QObject *owner = animation->parent();
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        out << QStringLiteral("%1 \"%2\" at %3 of %4 ms (loop %5 of %6)")
                   .arg(owner ? QString::fromLatin1(owner->metaObject()->className()) : QStringLiteral("?"),
                        owner ? owner->objectName() : QString())
                   .arg(animation->currentLoopTime())
                   .arg(animation->duration())
                   .arg(animation->currentLoop())
                   .arg(animation->loopCount());
    }
    return out.join(QStringLiteral("; "));
}

// Waits until nothing moves in the window. Every motion here is timed and ends at its first frame past its length,
// but on a loaded machine the first paint of a page just built can hold the event loop for seconds before that
// frame comes. A failure says what still moves, and after how many turns of the loop.
::testing::AssertionResult tourSettled(RootView *root)
{
    int turns = 0;
    const auto settled = [&] {
        ++turns;
        return !root->isAnimating();
    };
    if (QTest::qWaitFor(settled, quorvanta::test::kHungAfterMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still moving after " << turns << " turns of the event loop: "
                                         << movingParts(root).toStdString();
}

class ShellTour : public ::testing::TestWithParam<bool>
{
};

// The window with the application's real pages, at its smallest size, past its splash.
MainWindow &bootWithRealPages(ShellHarness &shell)
{
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30), [&](MainWindow::Options &options) {
        wirePages(*shell.app, *shell.auth, options);
    });
    window.resize(MainWindow::minimumWindowSize);
    shell.boot();
    return window;
}

QString nodeName(QAccessible::Role role, const QString &name)
{
    return QString::number(int(role), 16) + u' ' + name;
}

} // namespace

TEST_P(ShellTour, EveryPageAndThePaletteByKeyboardWithoutAWarning)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    desktop.setDark(GetParam());
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    WarningCatcher warnings;
    MainWindow &window = bootWithRealPages(shell);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    auto *root = window.findChild<RootView *>();
    ASSERT_TRUE(root);
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));

    SelectableList *pages = root->navList();
    ControlTraffic traffic(*shell.app);
    ASSERT_TRUE(test::focusByKeyboard(pages));
    for (int i = 0; i < NavItems::all().size(); ++i)
        QTest::keyClick(pages, Qt::Key_Up); // to the first page
    for (qsizetype i = 0; i < NavItems::all().size(); ++i) {
        const NavItem item = NavItems::all().at(i);
        SCOPED_TRACE(NavItems::rawValue(item).toStdString());
        if (i > 0)
            QTest::keyClick(pages, Qt::Key_Down);
        EXPECT_EQ(shell.app->shell().selection, item);
        ASSERT_TRUE(root->page());
        EXPECT_TRUE(tourSettled(root));
        EXPECT_TRUE(traffic.awaitAnswered()) << "the page's first loads never came";
        // Tab through the page: every control draws its focus ring.
        (void)test::walkTabs(&window);
        ASSERT_TRUE(test::focusByKeyboard(pages));
    }

    // The palette: opened from the keyboard during a page's fade, filtered, walked and closed.
    QTest::keyClick(pages, Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(test::eventually([&] { return root->palette() && root->palette()->isVisible(); }));
    auto *query = root->palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    ASSERT_TRUE(test::eventually([&] { return query->hasFocus(); }));
    QTest::keyClicks(query, QStringLiteral("s"));
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(query, Qt::Key_Down);
    quorvanta::test::settle();
    saveShot(window, QStringLiteral("shell-tour-palette-%1.png").arg(GetParam() ? "dark" : "light"));
    QTest::keyClick(query, Qt::Key_Escape);
    EXPECT_TRUE(test::eventually([&] { return !shell.app->shell().showPalette; }));
    EXPECT_TRUE(tourSettled(root));
    QTest::qWait(100); // a window in which a late warning may come

    EXPECT_EQ(warnings.seen(), QStringList()) << warnings.seen().join(u'\n').toStdString();
}

// Every page as the application shows it, beside the sidebar: from the page list, Tab and Shift+Tab go round the
// same stops in opposite orders, reaching every control with a visible focus. The chat page holds a conversation
// that ends in an error row, so its transcript, Clear History and the message field are stops; the field's box
// draws its ring and a screen reader is told the focus is on the text field named "Message".
TEST(ShellKeyboard, EveryPageInTheWholeWindowTabsBothWaysThroughTheSameStops)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    shell.fakeCore->setScenario(
        {{"control", QJsonObject{{"POST /chat", QJsonObject{{"status", 500}, {"json", QJsonObject{{"detail", "model exploded"}}}}}}}});
    MainWindow &window = bootWithRealPages(shell);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    auto *root = window.findChild<RootView *>();
    ASSERT_TRUE(root);
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));

    // The conversation: the stored history, then a question the core fails.
    shell.app->setSelection(NavItem::chat);
    auto *chat = root->page()->findChild<ChatView *>();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(test::eventually([&] { return !chat->model()->turns().isEmpty(); }));
    DraftField *field = chat->composer()->field();
    ASSERT_TRUE(test::focusByKeyboard(field));
    QTest::keyClicks(field, QStringLiteral("Explain risk"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::eventually(
        [&] { return !chat->model()->turns().isEmpty() && chat->model()->turns().last().role == ChatTurn::Role::error; }));
    // The failure is also the root error, whose banner the next successful state read takes away again: the walks
    // wait for that, so the banner cannot leave between a page's two walks and change the stops under them.
    ASSERT_TRUE(test::eventually(
        [&] { return !shell.app->conn().lastError.has_value() && !root->banner()->isVisible() && !root->isAnimating(); }))
        << "the root error stayed";

    SelectableList *pages = root->navList();
    ControlTraffic traffic(*shell.app);
    for (const NavItem item : NavItems::all()) {
        const QString name = NavItems::rawValue(item);
        SCOPED_TRACE(name.toStdString());
        shell.app->setSelection(item);
        ASSERT_TRUE(traffic.awaitAnswered()) << "the page's first loads never came";
        // Tab reaches Update only while no gather runs.
        if (item == NavItem::news) {
            ASSERT_TRUE(newsAtRest(*shell.app));
        }
        ASSERT_TRUE(test::focusByKeyboard(pages));
        EXPECT_TRUE(test::tabsBothWaysAlike(&window, name));
    }

    // On the chat page, Tab from the page list comes to the message field after the transcript and Clear History;
    // the field's box wears the ring while the field has the focus, and the reader hears the field.
    shell.app->setSelection(NavItem::chat);
    // Clear History stands in the page's foot with the composer, outside the conversation's view.
    auto *clear = root->page()->findChild<QPushButton *>(QStringLiteral("chat.clearHistory"));
    ASSERT_TRUE(clear);
    ASSERT_TRUE(test::focusByKeyboard(pages));
    QStringList before;
    for (int i = 0; i < 12 && QApplication::focusWidget() != field; ++i) {
        before << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), field) << test::focusName().toStdString();
    EXPECT_TRUE(before.contains(chat->transcript()->objectName())) << before.join(u", ").toStdString();
    EXPECT_TRUE(before.contains(clear->objectName())) << before.join(u", ").toStdString();
    // The node the window's focus leads a screen reader to.
    QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(&window);
    for (int depth = 0; focused && focused->focusChild() && focused->focusChild() != focused && depth < 40; ++depth)
        focused = focused->focusChild();
    ASSERT_TRUE(focused);
    EXPECT_EQ(nodeName(focused->role(), focused->text(QAccessible::Name)),
              nodeName(QAccessible::EditableText, QStringLiteral("Message")));
    // The nodes a reader finds in the focused state: the field alone, no unnamed part inside it.
    QStringList focusedNodes;
    std::function<void(QAccessibleInterface *, int)> visit = [&](QAccessibleInterface *node, int depth) {
        if (!node || depth > 60 || node->state().invisible)
            return;
        if (node->state().focused)
            focusedNodes << nodeName(node->role(), node->text(QAccessible::Name));
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i), depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(chat->composer()), 0);
    EXPECT_EQ(focusedNodes, QStringList{nodeName(QAccessible::EditableText, QStringLiteral("Message"))});
    auto *box = dynamic_cast<TintedFrame *>(field->parentWidget());
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->showsFocusRing());
    const QImage ringed = box->grab().toImage();
    QTest::keyClick(field, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), clear);
    EXPECT_FALSE(box->showsFocusRing());
    EXPECT_NE(box->grab().toImage(), ringed) << "the box looks the same without the focus";
    // A click on the text gives the field the focus.
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// The research type picker is walked with the arrows: each arrow shows the next kind of research and the focus
// stays on the picker, the IPO list (whose search field is its first control) included, so the next arrow goes on
// to the audit and back.
TEST(ShellKeyboard, TheResearchTypePickerKeepsTheFocusAsItsArrowsWalkTheKindsOfResearch)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    MainWindow &window = bootWithRealPages(shell);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    auto *root = window.findChild<RootView *>();
    ASSERT_TRUE(root);
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    shell.app->setResearchMode(ResearchMode::stocks);
    shell.app->setSelection(NavItem::research);
    ASSERT_TRUE(root->page());
    auto segment = [&](const char *mode) {
        return root->page()->findChild<QPushButton *>(QStringLiteral("research.mode.") + QLatin1String(mode));
    };
    ASSERT_TRUE(segment("stocks") && segment("ipos") && segment("system"));
    ASSERT_TRUE(test::focusByKeyboard(segment("stocks")));
    ControlTraffic traffic(*shell.app);

    const struct {
        Qt::Key key;
        ResearchMode mode;
        const char *segment;
    } steps[] = {{Qt::Key_Right, ResearchMode::ipos, "ipos"},
                 {Qt::Key_Right, ResearchMode::system, "system"},
                 {Qt::Key_Left, ResearchMode::ipos, "ipos"},
                 {Qt::Key_Left, ResearchMode::stocks, "stocks"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.segment);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        // The kind's first load from the fake core has come.
        ASSERT_TRUE(traffic.awaitAnswered());
        EXPECT_EQ(shell.app->research().researchMode, step.mode);
        EXPECT_EQ(QApplication::focusWidget(), segment(step.segment)) << test::focusName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, ShellTour, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Dark" : "Light"; });

} // namespace quorvanta::testing
