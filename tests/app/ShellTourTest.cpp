// A keyboard user's tour of the whole application with its real pages over the fake core: every page reached by
// the sidebar's arrows, Tab through each page's controls, and the command palette opened, walked and closed, with
// motion allowed (page fades, the palette's entrance). Qt says nothing on the way: any warning it prints (a
// painter begun inside another paint, a graphics effect's source without a painter) fails the tour.

#include "FakeAppearanceSource.h"
#include "ShellTestSupport.h"

#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"
#include "app/kit/SelectableList.h"
#include "app/wiring/PageWiring.h"
#include "support/KeyboardWalk.h"

#include <QLineEdit>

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

bool tourSettled(RootView *root)
{
    return QTest::qWaitFor([&] { return !root->isAnimating(); }, 3000);
}

class ShellTour : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(ShellTour, EveryPageAndThePaletteByKeyboardWithoutAWarning)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    desktop.setDark(GetParam());
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake);
    WarningCatcher warnings;
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30), [&](MainWindow::Options &options) {
        wirePages(*shell.app, *shell.auth, options);
    });
    window.resize(MainWindow::minimumWindowSize);
    shell.boot();
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    auto *root = window.findChild<RootView *>();
    ASSERT_TRUE(root);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.app->conn().connection == AppState::Conn::connected; }, 20000));

    SelectableList *pages = root->navList();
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
        QTest::qWait(150); // the page's first loads from the fake core
        // Tab through the page: every control draws its focus ring.
        (void)test::walkTabs(&window);
        ASSERT_TRUE(test::focusByKeyboard(pages));
    }

    // The palette: opened from the keyboard during a page's fade, filtered, walked and closed.
    QTest::keyClick(pages, Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->palette() && root->palette()->isVisible(); }, 3000));
    auto *query = root->palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return query->hasFocus(); }, 3000));
    QTest::keyClicks(query, QStringLiteral("s"));
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(query, Qt::Key_Down);
    QTest::qWait(100);
    saveShot(window, QStringLiteral("shell-tour-palette-%1.png").arg(GetParam() ? "dark" : "light"));
    QTest::keyClick(query, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.app->shell().showPalette; }, 3000));
    EXPECT_TRUE(tourSettled(root));
    QTest::qWait(100);

    EXPECT_EQ(warnings.seen(), QStringList()) << warnings.seen().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, ShellTour, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Dark" : "Light"; });

} // namespace quorvanta::testing
