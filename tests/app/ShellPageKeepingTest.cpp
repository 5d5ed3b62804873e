// The root keeps each page across visits: a page is built on its first visit only, a later visit shows the same
// widget again and its show event runs on each appearance (where a page does its "when it appears" work), the
// switch still fades the page left, leaving Research still forgets its subject, and a page never visited is
// never built.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/PageShell.h"
#include "app/shell/RootView.h"

#include <QShowEvent>

#include <map>

namespace quorvanta::testing {

namespace {

// A page scaffold that counts its appearances.
class CountingPage final : public QWidget
{
public:
    explicit CountingPage(QWidget *parent) : QWidget(parent) {}
    int appearances = 0;

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (!event->spontaneous())
            ++appearances;
    }
};

class PageKeeping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell.app->setSelection(NavItem::portfolio);
        root = std::make_unique<RootView>(*shell.app, *shell.settings, [this](NavItem item, QWidget *parent) {
            auto *page = new CountingPage(parent);
            page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(item));
            ++builds[item];
            return page;
        });
        root->resize(1100, 700);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get(), quorvanta::test::kHungAfterMs));
    }
    void visit(NavItem item)
    {
        shell.app->setSelection(item);
        QApplication::processEvents();
    }
    CountingPage *shown() const { return static_cast<CountingPage *>(root->page()); }
    bool settle() const { return QTest::qWaitFor([&] { return !root->isAnimating(); }, quorvanta::test::kHungAfterMs); }

    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true};
    ScopedDesktop desktop{/*reduceMotion=*/false};
    std::map<NavItem, int> builds;
    std::unique_ptr<RootView> root;
};

} // namespace

TEST_F(PageKeeping, ARevisitedPageIsTheSameWidgetAndAppearsAgain)
{
    CountingPage *portfolio = shown();
    ASSERT_TRUE(portfolio);
    EXPECT_EQ(portfolio->appearances, 1);

    visit(NavItem::chat);
    CountingPage *chat = shown();
    EXPECT_NE(chat, portfolio);
    EXPECT_FALSE(portfolio->isVisible()) << "the page left is hidden, not destroyed";

    struct Step { NavItem item; CountingPage *page; int appearances; };
    for (const Step &s : {Step{NavItem::portfolio, portfolio, 2}, Step{NavItem::chat, chat, 2},
                          Step{NavItem::portfolio, portfolio, 3}}) {
        SCOPED_TRACE(NavItems::rawValue(s.item).toStdString());
        visit(s.item);
        EXPECT_EQ(shown(), s.page) << "the same widget again";
        EXPECT_TRUE(shown()->isVisible());
        EXPECT_EQ(shown()->appearances, s.appearances) << "its show event runs on each appearance";
        EXPECT_EQ(builds[s.item], 1) << "built on the first visit only";
    }
    // Exactly one page is on screen.
    int visible = 0;
    for (NavItem item : NavItems::all()) {
        const QWidget *page = root->findChild<QWidget *>(QStringLiteral("page.") + NavItems::rawValue(item));
        visible += page && page->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(visible, 1);
}

TEST_F(PageKeeping, SwitchingToAKeptPageStillFades)
{
    visit(NavItem::chat);
    ASSERT_TRUE(settle());
    visit(NavItem::portfolio); // a kept page, not a fresh one
    auto *fade = root->findChild<QWidget *>(QStringLiteral("pageTransition"));
    ASSERT_TRUE(fade) << "the page left fades out over the kept page";
    EXPECT_TRUE(fade->isVisible());
    EXPECT_TRUE(root->isAnimating());
    EXPECT_TRUE(settle());
    EXPECT_FALSE(root->findChild<QWidget *>(QStringLiteral("pageTransition")));
}

TEST_F(PageKeeping, LeavingResearchForgetsItsSubjectAndAReturnKeepsThePage)
{
    visit(NavItem::research);
    CountingPage *research = shown();
    shell.app->setResearchOpenSubject(QStringLiteral("NSE:INFY"));
    visit(NavItem::news);
    EXPECT_EQ(shell.app->research().researchOpenSubject, std::nullopt);
    visit(NavItem::research);
    EXPECT_EQ(shown(), research);
    EXPECT_EQ(research->appearances, 2);
    EXPECT_EQ(shell.app->research().researchOpenSubject, std::nullopt) << "coming back does not bring it back";
}

TEST_F(PageKeeping, APageNeverVisitedIsNeverBuilt)
{
    visit(NavItem::chat);
    visit(NavItem::portfolio);
    EXPECT_EQ(builds, (std::map<NavItem, int>{{NavItem::portfolio, 1}, {NavItem::chat, 1}}));
    for (NavItem item : {NavItem::research, NavItem::news, NavItem::settings})
        EXPECT_FALSE(root->findChild<QWidget *>(QStringLiteral("page.") + NavItems::rawValue(item)))
            << NavItems::rawValue(item).toStdString();
}

} // namespace quorvanta::testing
