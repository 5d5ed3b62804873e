// The root navigation's changes with and without motion (banner, page switch, palette, sidebar rows), and the
// places it keeps for the voice button, the voice panel and the profile onboarding sheet.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"
#include "support/Settle.h"

#include "app/kit/Icons.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"

#include <QBackingStore>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>

namespace quorvanta::testing {

namespace {

constexpr int kSettle = quorvanta::test::kHungAfterMs;

class RootFixture
{
public:
    explicit RootFixture(bool reduceMotion, RootView::Extras extras = {}) : desktop(reduceMotion)
    {
        root = std::make_unique<RootView>(*shell.app, *shell.settings, RootView::PageFactory{}, std::move(extras));
        root->resize(1100, 700);
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get(), quorvanta::test::kHungAfterMs));
    }

    QWidget *banner() const { return root->banner(); }
    QWidget *column() const { return root->findChild<QWidget *>(QStringLiteral("pageColumn")); }
    QWidget *backdrop() const { return root->findChild<QWidget *>(QStringLiteral("paletteBackdrop")); }
    QWidget *pageFade() const { return root->findChild<QWidget *>(QStringLiteral("pageTransition")); }
    // Palette layers still on screen on their way out (they lose their names as they go).
    int leavingLayers() const
    {
        int count = 0;
        for (QWidget *child : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && child->findChild<CommandPalette *>())
                ++count;
        }
        return count - (root->palette() ? 1 : 0);
    }
    bool settle() const
    {
        return QTest::qWaitFor([&] { return !root->isAnimating(); }, kSettle);
    }

    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true};
    ScopedDesktop desktop;
    std::unique_ptr<RootView> root;
};

} // namespace

class RootMotion : public ::testing::TestWithParam<bool>
{
protected:
    bool motion() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Desktop, RootMotion, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "MotionAllowed" : "ReducedMotion"; });

TEST_P(RootMotion, BannerSlidesInFromTheTopOverThePageAndLeavesTheSameWay)
{
    RootFixture f(/*reduceMotion=*/!motion());
    const QRect pageBefore = f.root->page()->geometry();

    f.shell.app->setLastError(QStringLiteral("The core refused the request."));
    EXPECT_TRUE(f.banner()->isVisible());
    EXPECT_EQ(f.root->isAnimating(), motion());
    if (motion()) {
        EXPECT_LT(f.banner()->y(), 0) << "it starts above the column";
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(f.banner()->graphicsEffect());
        ASSERT_TRUE(fade);
        EXPECT_LT(fade->opacity(), 1.0);
    }
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.banner()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(f.banner()->width(), f.column()->width());
    EXPECT_GT(f.banner()->height(), 0);
    EXPECT_EQ(f.banner()->graphicsEffect(), nullptr) << "at rest it draws without the fade";
    EXPECT_EQ(f.root->page()->geometry(), pageBefore) << "the banner lies over the page; the page does not move";

    QTest::mouseClick(f.root->findChild<QPushButton *>(QStringLiteral("errorBannerDismiss")), Qt::LeftButton);
    EXPECT_EQ(f.shell.app->conn().lastError, std::nullopt);
    EXPECT_EQ(f.banner()->isVisible(), motion()) << "with motion it is still on its way out";
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.banner()->isVisible());
}

TEST_P(RootMotion, PageSwitchFadesTheOldPageOnlyWithMotion)
{
    RootFixture f(!motion());
    f.shell.app->setSelection(NavItem::news);
    EXPECT_EQ(f.root->page()->objectName(), QStringLiteral("page.news")) << "the new page is there at once";
    EXPECT_EQ(f.pageFade() != nullptr, motion());
    if (motion()) {
        EXPECT_EQ(f.pageFade()->geometry(), f.column()->rect()) << "the picture covers the column the page fills";
        // A second switch while the first fades replaces the picture rather than stacking another.
        f.shell.app->setSelection(NavItem::chat);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.root->findChildren<QWidget *>(QStringLiteral("pageTransition")).size(), 1);
    }
    ASSERT_TRUE(f.settle());
    // The finished fade is deleted on the next turn of the loop.
    (void)QTest::qWaitFor([&] { return f.pageFade() == nullptr; }, kSettle);
    EXPECT_EQ(f.pageFade(), nullptr);
}

namespace {

// Counts the paint events a widget receives (the widget may go first).
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A patch of one colour on a page, at a known place of the window.
QWidget *colourPatch(QWidget *page, const QColor &colour)
{
    auto *patch = new QWidget(page);
    patch->setAutoFillBackground(true);
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, colour);
    patch->setPalette(palette);
    patch->setGeometry(40, 120, 60, 40);
    patch->show();
    return patch;
}

void recolour(QWidget *patch, const QColor &colour)
{
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, colour);
    patch->setPalette(palette);
}

// The colour the window's last frame holds at the middle of `widget`.
QColor onScreen(const QWidget *widget)
{
    const auto *frame = static_cast<const QImage *>(widget->window()->backingStore()->paintDevice());
    const QPoint middle = widget->mapTo(widget->window(), widget->rect().center());
    return frame->pixelColor(int(middle.x() * frame->devicePixelRatio()), int(middle.y() * frame->devicePixelRatio()));
}

// Holds the page switch's fade on screen while a test looks at its frames (its own short run can end between two
// checks on a loaded machine); `release` lets it run to its end.
class HeldFade
{
public:
    explicit HeldFade(QWidget *fade) : m_animation(fade ? fade->findChild<QVariantAnimation *>() : nullptr)
    {
        if (m_animation)
            m_animation->setDuration(600'000);
    }
    bool held() const { return m_animation != nullptr; }
    void release()
    {
        if (!m_animation)
            return;
        if (m_animation->state() == QAbstractAnimation::Paused)
            m_animation->resume();
        m_animation->setCurrentTime(m_animation->duration());
    }
    // Just before its end, and kept there until released: the left page's picture is all but gone, the new page's
    // picture shows. Kept, as the next tick of a running animation would end the fade before it paints there.
    void nearEnd()
    {
        if (!m_animation)
            return;
        m_animation->pause();
        m_animation->setCurrentTime(m_animation->duration() - 1);
    }

private:
    QPointer<QVariantAnimation> m_animation;
};

} // namespace

TEST(RootPageFade, ThePageUnderTheFadeIsPaintedOnceAndItsChangesShowWhenTheFadeEnds)
{
    RootFixture f(/*reduceMotion=*/false);
    f.shell.app->setSelection(NavItem::news);
    QWidget *page = f.root->page();
    QWidget *patch = colourPatch(page, Qt::red);
    ASSERT_TRUE(f.pageFade());
    HeldFade hold(f.pageFade());
    ASSERT_TRUE(hold.held());
    PaintCounter pageCounter(page);
    PaintCounter fadeCounter(f.pageFade());

    // The first frame paints the page under the picture; later frames draw that frame again, not the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fadeCounter.paints >= 1; }, kSettle));
    EXPECT_EQ(pageCounter.paints, 1);
    // A change on the page while the picture fades (a late reply, a batch of rows) waits for the fade's end.
    recolour(patch, Qt::blue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fadeCounter.paints >= 4 || !f.pageFade(); }, kSettle));
    ASSERT_TRUE(f.pageFade()) << "the fade ended before it drew a few frames";
    EXPECT_EQ(pageCounter.paints, 1) << "frames of the fade paint the page's widgets again";
    // What those frames show of the new page is the picture of the first frame, pixel for pixel where it stands.
    hold.nearEnd();
    const int shown = fadeCounter.paints;
    ASSERT_TRUE(QTest::qWaitFor([&] { return fadeCounter.paints > shown || !f.pageFade(); }, kSettle));
    ASSERT_TRUE(f.pageFade());
    EXPECT_EQ(onScreen(patch), QColor(Qt::red)) << "the fade does not show the page's first frame";

    hold.release();
    ASSERT_TRUE(f.settle());
    // The finished fade is deleted on the next turn of the loop.
    (void)QTest::qWaitFor([&] { return f.pageFade() == nullptr; }, kSettle);
    EXPECT_EQ(f.pageFade(), nullptr);
    EXPECT_EQ(onScreen(patch), QColor(Qt::blue)) << "the page as it is now is on screen after the fade";
}

TEST(RootPageFade, AResizeDuringTheFadeDrawsThePageAtItsNewSize)
{
    RootFixture f(/*reduceMotion=*/false);
    f.shell.app->setSelection(NavItem::news);
    QWidget *patch = colourPatch(f.root->page(), Qt::red);
    ASSERT_TRUE(f.pageFade());
    HeldFade hold(f.pageFade());
    ASSERT_TRUE(hold.held());
    PaintCounter pageCounter(f.root->page());
    PaintCounter fadeCounter(f.pageFade());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fadeCounter.paints >= 2; }, kSettle));
    const int before = pageCounter.paints;

    f.root->resize(f.root->width() + 120, f.root->height() + 40);
    // The page is laid out anew: the picture of its first frame is no longer what lies under the fade.
    const int frames = fadeCounter.paints;
    ASSERT_TRUE(QTest::qWaitFor([&] { return fadeCounter.paints >= frames + 2 || !f.pageFade(); }, kSettle));
    ASSERT_TRUE(f.pageFade()) << "the fade ended before it drew a frame at the new size";
    EXPECT_EQ(f.pageFade()->geometry(), f.column()->rect());
    EXPECT_GT(pageCounter.paints, before) << "the page is drawn at its new size under the fade";
    hold.release();
    ASSERT_TRUE(f.settle());
    // The fade's end has been drawn.
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    EXPECT_EQ(onScreen(patch), QColor(Qt::red));
}

TEST(RootSidebarMotion, RowsMovingBetweenColoursDrawNoIconAfresh)
{
    RootFixture f(/*reduceMotion=*/false);
    // The icons of both ends are made once; the colours in between are never drawn from the icon files.
    f.shell.app->setSelection(NavItem::news);
    ASSERT_TRUE(f.settle());
    f.shell.app->setSelection(NavItem::chat);
    ASSERT_TRUE(f.settle());
    const quint64 before = Icons::cacheCountsForTesting().renders;
    for (NavItem item : {NavItem::news, NavItem::chat, NavItem::news}) {
        f.shell.app->setSelection(item);
        ASSERT_TRUE(f.root->isAnimating());
        ASSERT_TRUE(f.settle());
    }
    EXPECT_EQ(Icons::cacheCountsForTesting().renders, before);
}

TEST_P(RootMotion, PaletteFadesInAndOutAndReopensEmpty)
{
    RootFixture f(!motion());
    f.shell.app->setShowPalette(true);
    ASSERT_TRUE(f.root->palette());
    ASSERT_TRUE(f.backdrop());
    EXPECT_EQ(f.backdrop()->geometry(), f.root->rect());
    // The palette fades with its layer; no graphics effect wraps the palette's own (Qt cannot draw one inside
    // another).
    EXPECT_EQ(f.root->palette()->opacity() < 1.0, motion());
    EXPECT_EQ(f.backdrop()->graphicsEffect(), nullptr);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.root->palette()->opacity(), 1.0);
    EXPECT_EQ(f.backdrop()->graphicsEffect(), nullptr);

    f.root->palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"))->setText(QStringLiteral("zoom"));
    f.shell.app->setShowPalette(false);
    EXPECT_EQ(f.root->palette(), nullptr) << "the palette is gone for the state at once";
    EXPECT_EQ(f.backdrop(), nullptr) << "a leaving layer is no longer the palette's backdrop";
    EXPECT_EQ(f.leavingLayers(), motion() ? 1 : 0);

    // Opened again while the old one still fades: a new palette with an empty query.
    f.shell.app->setShowPalette(true);
    ASSERT_TRUE(f.root->palette());
    EXPECT_TRUE(f.root->palette()->query().isEmpty());
    EXPECT_EQ(f.root->palette()->selection(), QStringLiteral("nav.chat"));
    ASSERT_TRUE(f.settle());
    // The faded layer is deleted on the next turn of the loop.
    (void)QTest::qWaitFor([&] { return f.leavingLayers() == 0; }, kSettle);
    EXPECT_EQ(f.leavingLayers(), 0) << "the faded layer is deleted";
    EXPECT_TRUE(f.root->palette()->isVisible());
}

TEST(RootMotionSetting, TurningReducedMotionOnStopsTheNextChangeFromAnimating)
{
    RootFixture f(/*reduceMotion=*/false);
    f.shell.app->setLastError(QStringLiteral("first"));
    EXPECT_TRUE(f.root->isAnimating());
    ASSERT_TRUE(f.settle());

    f.desktop.reduceMotion(true);
    f.shell.app->setLastError(std::nullopt);
    EXPECT_FALSE(f.root->isAnimating());
    EXPECT_FALSE(f.banner()->isVisible());
    f.shell.app->setSelection(NavItem::settings);
    EXPECT_FALSE(f.root->isAnimating());
    EXPECT_EQ(f.pageFade(), nullptr);

    f.desktop.reduceMotion(false);
    f.shell.app->setSelection(NavItem::chat);
    EXPECT_TRUE(f.root->isAnimating()) << "motion comes back with the next change";
}

TEST(RootMotionSetting, ATurnHalfWayGoesBackFromWhereTheBannerIs)
{
    RootFixture f(/*reduceMotion=*/false);
    f.shell.app->setLastError(QStringLiteral("flicker"));
    // Part of the way down.
    const int start = f.banner()->y();
    ASSERT_TRUE(test::eventually([&] { return f.banner()->y() > start; }));
    const int halfWay = f.banner()->y();
    f.shell.app->setLastError(std::nullopt);
    EXPECT_TRUE(f.banner()->isVisible());
    EXPECT_LE(f.banner()->y(), 0);
    EXPECT_GE(f.banner()->y(), halfWay - 1) << "it turns round without jumping to its resting place first";
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.banner()->isVisible());
}

// A stand-in for the voice mode's views: a fixed-size panel and a small button.
QWidget *standInPanel(QWidget *parent)
{
    auto *panel = new QLabel(QStringLiteral("voice"), parent);
    panel->setObjectName(QStringLiteral("standInVoicePanel"));
    panel->setFixedSize(320, 180);
    return panel;
}

TEST(RootOverlays, VoicePanelSitsAtTheBottomTrailingCornerOnlyWithASession)
{
    bool haveController = false;
    RootView::Extras extras;
    extras.voicePanel = [&](QWidget *parent) -> QWidget * { return haveController ? standInPanel(parent) : nullptr; };
    extras.voiceButton = [](QWidget *parent) -> QWidget * {
        auto *button = new QPushButton(QStringLiteral("mic"), parent);
        button->setObjectName(QStringLiteral("standInVoiceButton"));
        return button;
    };
    RootFixture f(/*reduceMotion=*/false, std::move(extras));

    // The button sits in the footer, before the version.
    auto *button = f.root->findChild<QPushButton *>(QStringLiteral("standInVoiceButton"));
    auto *version = f.root->findChild<QLabel *>(QStringLiteral("versionLabel"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(version);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->parentWidget(), version->parentWidget());
    EXPECT_LT(button->geometry().right(), version->geometry().left());
    EXPECT_GT(button->geometry().left(), f.root->findChild<QLabel *>(QStringLiteral("connectionLabel"))->geometry().right());

    // Open without a session controller: no panel and no empty frame.
    f.shell.app->setVoiceOpen(true);
    EXPECT_EQ(f.root->voicePanel(), nullptr);
    EXPECT_EQ(f.root->findChild<QWidget *>(QStringLiteral("standInVoicePanel")), nullptr);

    f.shell.app->setVoiceOpen(false);
    haveController = true;
    f.shell.app->setVoiceOpen(true);
    QWidget *panel = f.root->voicePanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(f.root->isAnimating()) << "nothing animates the voice panel";
    const int margin = RootView::voicePanelMargin;
    EXPECT_EQ(panel->geometry(), QRect(1100 - margin - 320, 700 - margin - 180, 320, 180));
    f.root->resize(1200, 760);
    EXPECT_EQ(panel->geometry().bottomRight(), QPoint(1200 - margin - 1, 760 - margin - 1));

    // Over the palette too.
    f.shell.app->setShowPalette(true);
    ASSERT_TRUE(f.settle());
    const auto children = f.root->children();
    EXPECT_GT(children.indexOf(panel), children.indexOf(f.backdrop())) << "the voice panel lies above the palette";

    f.shell.app->setVoiceOpen(false);
    EXPECT_EQ(f.root->voicePanel(), nullptr);
}

TEST(RootOverlays, OnboardingSheetFollowsTheFlagBothWays)
{
    int built = 0;
    RootView::Extras extras;
    extras.profileOnboarding = [&](QWidget *parent) -> QWidget * {
        ++built;
        auto *content = new QLabel(QStringLiteral("questionnaire"), parent);
        content->setObjectName(QStringLiteral("standInQuestionnaire"));
        return content;
    };
    RootFixture f(/*reduceMotion=*/true, std::move(extras));
    EXPECT_EQ(f.root->onboardingSheet(), nullptr);

    f.shell.app->setShowProfileOnboarding(true);
    QDialog *sheet = f.root->onboardingSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->width(), 560);
    EXPECT_GE(sheet->height(), 640);
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("standInQuestionnaire")));
    EXPECT_EQ(built, 1);

    // Closing the sheet (Escape, its own done action) lowers the flag.
    sheet->reject();
    EXPECT_FALSE(f.shell.app->shell().showProfileOnboarding);
    EXPECT_EQ(f.root->onboardingSheet(), nullptr);

    // The state lowering the flag closes an open sheet.
    f.shell.app->setShowProfileOnboarding(true);
    ASSERT_TRUE(f.root->onboardingSheet());
    QPointer<QDialog> second = f.root->onboardingSheet();
    f.shell.app->setShowProfileOnboarding(false);
    EXPECT_EQ(f.root->onboardingSheet(), nullptr);
    EXPECT_TRUE(!second || !second->isVisible());
    EXPECT_EQ(built, 2);
}

TEST(RootOverlays, FlagRaisedBeforeTheRootIsBuiltStillShowsTheSheet)
{
    RootView::Extras extras;
    extras.profileOnboarding = [](QWidget *parent) -> QWidget * { return new QLabel(QStringLiteral("q"), parent); };
    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true};
    shell.app->setShowProfileOnboarding(true);
    RootView root(*shell.app, *shell.settings, {}, std::move(extras));
    root.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.onboardingSheet() != nullptr; }, kSettle));
    EXPECT_TRUE(root.onboardingSheet()->isVisible());
}

TEST(RootOverlays, WithoutTheirViewsNothingIsShownAndTheFlagsStay)
{
    RootFixture f(/*reduceMotion=*/true);
    f.shell.app->setShowProfileOnboarding(true);
    f.shell.app->setVoiceOpen(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.root->onboardingSheet(), nullptr);
    EXPECT_EQ(f.root->voicePanel(), nullptr);
    EXPECT_TRUE(f.shell.app->shell().showProfileOnboarding);
}

} // namespace quorvanta::testing
