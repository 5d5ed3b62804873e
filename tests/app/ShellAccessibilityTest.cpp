// The shell as assistive technology and the keyboard meet it: walking QAccessible as a screen reader would finds
// the sidebar's pages and the palette's commands as list items with a selected state and an activate action, the
// setup card's pickers and field named by their titles and purpose; a gate that swaps the window's content puts
// the keyboard on the new screen's first control; the Tab chains of the setup screen and the root reach every
// control, each drawing a visible focus ring, and the sidebar's Up and Down move the selection.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/SelectableList.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quorvanta::testing {

namespace {

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

struct Item
{
    QString name;
    bool selected;
};

// The list items an assistive technology finds under a list.
std::vector<Item> items(QAccessibleInterface *list)
{
    std::vector<Item> out;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *child = list->child(i);
        EXPECT_EQ(child->role(), QAccessible::ListItem) << i;
        EXPECT_TRUE(child->state().selectable) << i;
        EXPECT_TRUE(child->actionInterface()
                    && child->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << i;
        out.push_back({child->text(QAccessible::Name), bool(child->state().selected)});
    }
    return out;
}

QString selectedName(QAccessibleInterface *list)
{
    QString name;
    for (const Item &item : items(list)) {
        if (item.selected) {
            EXPECT_TRUE(name.isEmpty()) << "two rows selected";
            name = item.name;
        }
    }
    return name;
}

// Follows Tab from the focused widget until the focus comes back to it; the names of the stops in order, and
// whether each drew differently (its focus ring) while it had the focus.
struct Chain
{
    QStringList stops;
    QStringList withoutRing;
};

Chain followTab(QWidget &window, int limit = 20)
{
    Chain chain;
    QWidget *start = QApplication::focusWidget();
    if (!start)
        return chain;
    QWidget *current = start;
    QImage focused = current->grab().toImage();
    for (int i = 0; i < limit; ++i) {
        chain.stops << current->objectName();
        QTest::keyClick(current, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        // The stop just left, drawn without the focus, next to how it looked with it.
        if (current->grab().toImage() == focused)
            chain.withoutRing << current->objectName();
        if (!next || next == start || next->window() != &window)
            break;
        current = next;
        focused = current->grab().toImage();
    }
    return chain;
}

} // namespace

// A signed-in window past its splash, in the appearance of the test's parameter, active for the keyboard.
class ShellAccessibility : public ::testing::TestWithParam<bool>
{
protected:
    MainWindow &boot(bool setupDone)
    {
        desktop.setDark(GetParam());
        shell = std::make_unique<ShellHarness>(setupDone, /*signedIn=*/true);
        MainWindow &window = shell->makeWindow(std::chrono::milliseconds(30));
        shell->boot();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, quorvanta::test::kHungAfterMs));
        // The screens the gates replaced are gone before the Tab chain is followed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window;
    }

    ScopedDesktop desktop{/*reduceMotion=*/true};
    std::unique_ptr<ShellHarness> shell;
};

TEST_P(ShellAccessibility, SidebarAndPaletteAreListsOfSelectableItems)
{
    MainWindow &window = boot(/*setupDone=*/true);
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    ShellHarness &shell = *this->shell;
    auto *root = shell.find<RootView>(QStringLiteral("rootView"));
    SelectableList *nav = root->navList();
    EXPECT_EQ(QApplication::focusWidget(), nav) << "the root starts the keyboard on its page list";

    QAccessibleInterface *sidebar = accessibleOf(nav);
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->role(), QAccessible::List);
    EXPECT_EQ(sidebar->text(QAccessible::Name), QStringLiteral("Pages"));
    QStringList names;
    for (const Item &item : items(sidebar))
        names << item.name;
    EXPECT_EQ(names, (QStringList{"Chat", "Portfolio", "Research", "News", "Settings"}));
    EXPECT_EQ(selectedName(sidebar), NavItems::title(shell.app->shell().selection));

    // Down and Up move the selection (and the page); the reader's selected row follows.
    shell.app->setSelection(NavItem::portfolio);
    QTest::keyClick(nav, Qt::Key_Down);
    EXPECT_EQ(shell.app->shell().selection, NavItem::research);
    EXPECT_EQ(selectedName(sidebar), QStringLiteral("Research"));
    EXPECT_TRUE(nav->showsFocusRing());
    QTest::keyClick(nav, Qt::Key_Up);
    QTest::keyClick(nav, Qt::Key_Up);
    EXPECT_EQ(shell.app->shell().selection, NavItem::chat);
    // An assistive technology's activate chooses a page as a click does.
    sidebar->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shell.app->shell().selection, NavItem::news);

    shell.app->setShowPalette(true);
    ASSERT_TRUE(test::eventually([&] { return root->palette() && root->palette()->isVisible(); }));
    CommandPalette *palette = root->palette();
    auto *query = palette->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    QAccessibleInterface *field = accessibleOf(query);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Search commands"));
    QAccessibleInterface *commands = accessibleOf(palette->list());
    EXPECT_EQ(commands->role(), QAccessible::List);
    EXPECT_EQ(commands->text(QAccessible::Name), QStringLiteral("Commands"));
    EXPECT_EQ(commands->childCount(), 9);
    EXPECT_EQ(selectedName(commands), QStringLiteral("Chat"));
    QTest::keyClick(query, Qt::Key_Down);
    EXPECT_EQ(selectedName(commands), QStringLiteral("Portfolio"));
    EXPECT_EQ(commands->child(1)->text(QAccessible::Description), QStringLiteral("Navigate, Ctrl+2"));
    commands->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shell.app->shell().selection, NavItem::settings);
    EXPECT_FALSE(shell.app->shell().showPalette);
}

TEST_P(ShellAccessibility, SetupIsNamedByTitlesAndItsTabChainShowsEveryStop)
{
    MainWindow &window = boot(/*setupDone=*/false);
    ASSERT_EQ(window.gate(), MainWindow::Gate::setup);
    ShellHarness &shell = *this->shell;

    auto *key = shell.find<QLineEdit>(QStringLiteral("setupKey"));
    ASSERT_TRUE(key);
    EXPECT_EQ(QApplication::focusWidget(), key) << "the gate put the keyboard on the key field";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sk-typed"));
    EXPECT_EQ(key->text(), QStringLiteral("sk-typed")) << "typed text reaches the field";

    struct Named
    {
        const char *object;
        QAccessible::Role role;
        QString name;
    };
    const Named named[] = {
        {"setupProvider", QAccessible::ComboBox, QStringLiteral("Provider")},
        {"setupModel", QAccessible::ComboBox, QStringLiteral("Model")},
        {"setupKey", QAccessible::EditableText, QStringLiteral("API key")},
        {"setupRevealKey", QAccessible::Button, QStringLiteral("Show API key")},
        {"setupLaunch", QAccessible::Button, QStringLiteral("Launch Quorvanta")},
    };
    for (const Named &n : named) {
        QWidget *widget = shell.find<QWidget>(QString::fromLatin1(n.object));
        ASSERT_TRUE(widget) << n.object;
        QAccessibleInterface *iface = accessibleOf(widget);
        EXPECT_EQ(iface->role(), n.role) << n.object;
        EXPECT_EQ(iface->text(QAccessible::Name), n.name) << n.object;
    }
    // The titles are the pickers' buddies (their mnemonic and click target).
    for (QLabel *caption : window.findChildren<QLabel *>()) {
        if (caption->text() == QLatin1String("Provider")) {
            EXPECT_EQ(caption->buddy(), shell.find<QWidget>(QStringLiteral("setupProvider")));
        } else if (caption->text() == QLatin1String("Model")) {
            EXPECT_EQ(caption->buddy(), shell.find<QWidget>(QStringLiteral("setupModel")));
        }
    }

    const Chain chain = followTab(window);
    EXPECT_EQ(chain.stops, (QStringList{"setupKey", "setupRevealKey", "setupKeyLink", "setupLaunch", "setupProvider",
                                        "setupModel"}));
    EXPECT_TRUE(chain.withoutRing.isEmpty()) << "no visible focus on: " << chain.withoutRing.join(", ").toStdString();
    saveShot(window, QStringLiteral("shell-setup-keyboard-%1.png").arg(GetParam() ? "dark" : "light"));
}

TEST_P(ShellAccessibility, RootTabChainReachesTheSidebar)
{
    MainWindow &window = boot(/*setupDone=*/true);
    ShellHarness &shell = *this->shell;
    shell.app->setLastError(QStringLiteral("The core refused the request."));
    auto *root = shell.find<RootView>(QStringLiteral("rootView"));
    auto *dismiss = shell.find<QPushButton>(QStringLiteral("errorBannerDismiss"));
    ASSERT_TRUE(test::eventually([&] { return dismiss->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), root->navList());
    dismiss->setFocus(Qt::TabFocusReason);
    const Chain chain = followTab(window);
    EXPECT_EQ(chain.stops, (QStringList{"errorBannerDismiss", "navList"}));
    EXPECT_TRUE(chain.withoutRing.isEmpty()) << "no visible focus on: " << chain.withoutRing.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, ShellAccessibility, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "dark" : "light"; });

} // namespace quorvanta::testing
