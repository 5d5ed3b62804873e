// Titles as a screen reader meets them: walking the accessibility tree of a page finds the page's title and the
// kit's section and empty-state titles as headings, and nothing else of the scaffold (eyebrow, subtitle, body).

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/EmptySurface.h"
#include "app/kit/PageShell.h"
#include "app/kit/RuledSection.h"
#include "app/shell/RootView.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvanta::testing {

namespace {

// The names of the headings under `node`, in the tree's order, as assistive technology walks it.
void collectHeadings(QAccessibleInterface *node, QStringList &out, int depth = 0)
{
    if (!node || depth > 60)
        return;
    if (node->role() == QAccessible::Heading && !node->state().invisible)
        out << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        collectHeadings(node->child(i), out, depth + 1);
}

QStringList headingsOf(QWidget *widget)
{
    QStringList out;
    collectHeadings(QAccessible::queryAccessibleInterface(widget), out);
    return out;
}

} // namespace

TEST(KitHeadings, PageSectionAndEmptyStateTitlesAreHeadings)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    PageShell page(QStringLiteral("Portfolio"), QStringLiteral("Markets"), QStringLiteral("Holdings and cash"),
                   PageShell::defaultCap());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new RuledSection(QStringLiteral("Sector mix"), new QLabel(QStringLiteral("Banks 40%"))));
    column->addWidget(new EmptySurface(QStringLiteral("No holdings yet"), QStringLiteral("Import a CSV to begin."),
                                       QStringLiteral("tray")));
    page.setContent(content);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, quorvanta::test::kHungAfterMs));
    // The section title is shown in capitals but read as written.
    EXPECT_EQ(headingsOf(&page), (QStringList{QStringLiteral("Portfolio"), QStringLiteral("Sector mix"),
                                              QStringLiteral("No holdings yet")}));
}

// A heading is read as it shows after every change: a section's new title is read as written (not spelled out in
// capitals), its name set with it (which tells a listening reader); a name left from an earlier text is never read.
TEST(KitHeadings, AHeadingIsReadAsItShowsAfterEveryChange)
{
    RuledSection section(QStringLiteral("Headlines \u00b7 0"), new QLabel(QStringLiteral("stories")));
    section.show();
    QLabel *title = section.titleLabel();
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Headlines \u00b7 0"));

    section.setTitle(QStringLiteral("Headlines \u00b7 6"));
    EXPECT_EQ(title->text(), QStringLiteral("HEADLINES \u00b7 6"));
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Headlines \u00b7 6"));
    EXPECT_EQ(title->accessibleName(), QStringLiteral("Headlines \u00b7 6")) << "set with the text, so a reader is told";

    // A text set past the kit: the name made for the earlier one gives way to what is shown.
    title->setText(QStringLiteral("TOP THEMES"));
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("TOP THEMES"));
}

TEST(KitHeadings, EveryPageOfTheShellHasItsTitleAsAHeading)
{
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
    shell.boot();
    for (NavItem item : NavItems::all()) {
        SCOPED_TRACE(NavItems::rawValue(item).toStdString());
        shell.app->setSelection(item);
        QApplication::processEvents();
        const QStringList headings = headingsOf(&window);
        EXPECT_TRUE(headings.contains(NavItems::title(item))) << headings.join(u", ").toStdString();
        EXPECT_EQ(headingsOf(window.findChild<RootView *>()->page()).value(0), NavItems::title(item));
    }
}

} // namespace quorvanta::testing
