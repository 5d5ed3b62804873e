// How the shell looks: switching the desktop between light and dark while the shell runs recolours what is on
// screen in place (the same widgets, with what the user typed still in them, take the colours of the new
// appearance), the logo is shown rounded at each view's size, and the command palette's content stays inside
// its rounded card with the outline drawn over it.

#include "FakeAppearanceSource.h"
#include "ShellTestSupport.h"

#include "app/kit/ThemedWidgets.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"
#include "app/shell/SetupView.h"
#include "app/shell/SignInView.h"
#include "app/shell/TrayPanel.h"
#include "core/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quorvanta::testing {

namespace {

using Mode = Appearance::Mode;

QColor textOf(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor fillOf(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The banner's fill and rule as its style sheet writes them in an appearance: the alert at 0.12 over the page
// background, opaque (the page's header lies under it), and the rule at 0.45.
QString bannerSheet(Mode mode)
{
    const QColor alert = Theme::color(ThemeColor::alert, mode);
    const QColor canvas = Theme::color(ThemeColor::canvas, mode);
    const auto at = [](double a, double b) { return float(a + (b - a) * 0.12); };
    const QColor fill = QColor::fromRgbF(at(canvas.redF(), alert.redF()), at(canvas.greenF(), alert.greenF()),
                                         at(canvas.blueF(), alert.blueF()), at(canvas.alphaF(), alert.alphaF()));
    return QStringLiteral("background: %1; border-bottom: 1px solid %2;")
        .arg(Themed::css(fill), Themed::css(withAlpha(alert, 0.45)));
}

QRgb pixelAt(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixel(at);
}

} // namespace

TEST(ShellAppearance, SwitchingToDarkAndBackRecoloursTheShellInPlace)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    desktop.setDark(false);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
    shell.boot();
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    shell.app->setLastError(QStringLiteral("The core refused the request."));

    auto *root = shell.find<RootView>(QStringLiteral("rootView"));
    auto *sidebar = shell.find<QWidget>(QStringLiteral("sidebar"));
    auto *version = shell.find<QLabel>(QStringLiteral("versionLabel"));
    auto *banner = shell.find<QWidget>(QStringLiteral("errorBanner"));
    auto *dismiss = shell.find<QPushButton>(QStringLiteral("errorBannerDismiss"));
    ASSERT_TRUE(root && sidebar && version && banner && dismiss);

    TrayPanel tray(*shell.app, {});
    tray.show();

    SetupView setup(*shell.app, &shell.opener);
    setup.resize(900, 760);
    setup.show();
    auto *key = setup.findChild<QLineEdit *>(QStringLiteral("setupKey"));
    auto *launch = setup.findChild<QPushButton *>(QStringLiteral("setupLaunch"));
    auto *setupError = setup.findChild<QLabel *>(QStringLiteral("setupError"));
    ASSERT_TRUE(key && launch && setupError);
    QTest::keyClicks(key, QStringLiteral("   ")); // typed, but no key: "Launch Quorvanta" stays disabled

    for (const Mode mode : {Mode::dark, Mode::light}) {
        SCOPED_TRACE(mode == Mode::dark ? "dark" : "light");
        desktop.setDark(mode == Mode::dark);
        ASSERT_EQ(Appearance::instance().mode(), mode);
        QCoreApplication::processEvents();

        // Nothing was rebuilt: the same widgets are there.
        EXPECT_EQ(window.findChild<RootView *>(QStringLiteral("rootView")), root);
        EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("sidebar")), sidebar);
        EXPECT_EQ(setup.findChild<QLineEdit *>(QStringLiteral("setupKey")), key);
        EXPECT_EQ(key->text(), QStringLiteral("   "));

        EXPECT_EQ(textOf(version), Theme::color(ThemeColor::inkMuted, mode));
        EXPECT_EQ(fillOf(root), Theme::color(ThemeColor::canvas, mode));
        EXPECT_EQ(fillOf(sidebar), Theme::color(ThemeColor::base, mode));
        EXPECT_EQ(pixelAt(sidebar, {4, sidebar->height() / 2}), Theme::color(ThemeColor::base, mode).rgba())
            << "what is drawn, not only what is stored";
        EXPECT_TRUE(banner->styleSheet().contains(bannerSheet(mode))) << banner->styleSheet().toStdString();
        EXPECT_TRUE(dismiss->styleSheet().contains(Themed::css(Theme::color(ThemeColor::accent, mode))));

        EXPECT_EQ(fillOf(&tray), Theme::color(ThemeColor::surface, mode));
        EXPECT_TRUE(tray.findChild<QPushButton *>(QStringLiteral("trayOpenWindow"))
                        ->styleSheet()
                        .contains(Themed::css(Theme::color(ThemeColor::brand))))
            << "Open window is drawn in the tint, not the desktop's button text";
        EXPECT_EQ(pixelAt(&tray, {2, 2}), Theme::color(ThemeColor::surface, mode).rgba());

        // Disabled until a key is typed: the disabled fill is the muted ink of the appearance.
        EXPECT_TRUE(launch->styleSheet().contains(QStringLiteral("QPushButton:disabled { background: %1; }")
                                                      .arg(Themed::css(Theme::color(ThemeColor::inkMuted, mode)))));
        EXPECT_EQ(textOf(setupError), Theme::color(ThemeColor::danger, mode));
    }
    desktop.setDark(true);
    saveShot(window, QStringLiteral("shell-root-dark.png"));
    saveShot(tray, QStringLiteral("shell-tray-panel-dark.png"));
    saveShot(setup, QStringLiteral("shell-setup-dark.png"));
}

TEST(ShellLook, EachViewShowsTheLogoRoundedAtItsOwnSize)
{
    ShellHarness shell;
    RootView root(*shell.app, *shell.settings);
    TrayPanel tray(*shell.app, {});
    SignInView signIn(*shell.auth, QUrl(), &shell.opener);
    struct Case
    {
        QWidget *view;
        const char *name;
        int side;
    };
    for (const Case &c : {Case{&root, "sidebarLogo", 26}, Case{&tray, "trayLogo", 18}, Case{&signIn, "signInLogo", 44}}) {
        SCOPED_TRACE(c.name);
        const auto *logo = c.view->findChild<QLabel *>(QString::fromLatin1(c.name));
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->size(), QSize(c.side, c.side));
        const QPixmap picture = logo->pixmap();
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(c.side, c.side)) << "drawn at the frame's size";
        EXPECT_EQ(picture.devicePixelRatio(), logo->devicePixelRatioF());
        const QImage image = picture.toImage();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is cut";
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    }
}

TEST(ShellLook, PaletteContentStaysInsideItsRoundedCardUnderItsOutline)
{
    ScopedDesktop desktop(/*reduceMotion=*/true); // the palette is there at once, no fade
    desktop.setDark(false);
    ShellHarness shell(/*setupDone=*/true, /*signedIn=*/true);
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30));
    shell.boot();
    shell.app->setShowPalette(true);
    auto *root = window.findChild<RootView *>();
    ASSERT_TRUE(root && root->palette());
    CommandPalette *palette = root->palette();
    QCoreApplication::processEvents();

    const QImage shot = window.grab().toImage();
    const QRect card(palette->mapTo(&window, QPoint(0, 0)), palette->size());
    const auto grey = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
    const int surface = qGray(Theme::color(ThemeColor::surface).rgb());

    // The list reaches the bottom corners but is cut to the rounded shape there: what shows is what lies beside
    // the card, the dimmed page under the shadow.
    for (const QPoint corner : {card.bottomLeft(), card.bottomRight(), card.topLeft(), card.topRight()}) {
        SCOPED_TRACE(::testing::Message() << corner.x() << "," << corner.y());
        const int beside = corner.x() == card.left() ? corner.x() - 1 : corner.x() + 1;
        EXPECT_LT(grey(corner.x(), corner.y()), surface - 40);
        EXPECT_NEAR(grey(corner.x(), corner.y()), grey(beside, corner.y()), 12);
    }
    // Down the sides, over the list and over the highlighted row alike, the outline is drawn on the edge.
    const QWidget *highlighted = palette->findChild<QWidget *>(QStringLiteral("paletteRow.nav.chat"));
    ASSERT_TRUE(highlighted);
    const int rowY = highlighted->mapTo(&window, highlighted->rect().center()).y();
    for (const int y : {rowY, card.top() + card.height() * 3 / 4}) {
        SCOPED_TRACE(y);
        EXPECT_LT(grey(card.left(), y), grey(card.left() + 4, y) - 10);
        EXPECT_LT(grey(card.right(), y), grey(card.right() - 4, y) - 10);
    }
    saveShot(window, QStringLiteral("shell-palette-open.png"));
}

} // namespace quorvanta::testing
