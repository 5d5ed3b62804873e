// At 200 % the symbols whose size is a font size (it grows with the interface scale) are drawn twice as large as at
// 100 %, as the text beside them: the portfolio's tab symbols, the research dossier's back chevron and the
// sidebar's voice button, in the whole window over the fake core playing the demo.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"

#include "app/kit/AppStyle.h"
#include "app/kit/AssetClassTab.h"
#include "app/shell/RootView.h"
#include "app/wiring/PageWiring.h"

#include <QAbstractButton>

#include <functional>
#include <map>

namespace quorvanta::testing {

namespace {

// The width, in layout pixels, of the first run of columns of `widget` that hold anything apart from its most
// used colour: the symbol at the start of a control, before its text.
double firstInkWidth(QWidget *widget)
{
    // Drawn with what lies under it (a control may leave its background to the page).
    QWidget *window = widget->window();
    const QImage shot = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    const QColor ground = mostUsedColour(shot);
    int start = -1, end = -1;
    for (int x = 0; x < shot.width() && end < 0; ++x) {
        bool ink = false;
        for (int y = 0; y < shot.height() && !ink; ++y)
            ink = channelGap(shot.pixelColor(x, y), ground) > 60;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0)
            end = x;
    }
    if (start < 0)
        return 0;
    return (end < 0 ? shot.width() - start : end - start) / shot.devicePixelRatio();
}

template <typename T>
T *shown(QWidget &window, const QString &name)
{
    T *found = nullptr;
    EXPECT_TRUE(test::eventually(
        [&] {
            for (T *candidate : window.findChildren<T *>(name))
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        }))
        << name.toStdString() << " not shown";
    return found;
}

struct Measure
{
    QString what;
    std::function<void(AppState &)> show;
    std::function<QSizeF(QWidget &)> size;
};

QList<Measure> measures()
{
    const auto page = [](NavItem item) { return [item](AppState &app) { app.setSelection(item); }; };
    const QString firstTab = QStringLiteral("tab.") + AssetClassTabs::rawValue(AssetClassTabs::all().first());
    return {
        {QStringLiteral("the voice button's symbol"), page(NavItem::chat),
         [](QWidget &w) { return QSizeF(shown<QAbstractButton>(w, QStringLiteral("voice.button"))->iconSize()); }},
        {QStringLiteral("a portfolio tab's symbol"), page(NavItem::portfolio),
         [firstTab](QWidget &w) {
             return QSizeF(firstInkWidth(shown<QAbstractButton>(w, firstTab)), 0);
         }},
        {QStringLiteral("the dossier's back chevron"),
         [](AppState &app) {
             app.setSelection(NavItem::research);
             app.setResearchMode(ResearchMode::stocks);
             app.setResearchOpenSubject(QStringLiteral("TCS"));
         },
         [](QWidget &w) { return QSizeF(firstInkWidth(shown<QAbstractButton>(w, QStringLiteral("research.back"))), 0); }},
    };
}

} // namespace

TEST(ShellIconZoom, NamedIconsDoubleAt200Percent)
{
    DemoWindow demo(QSize(1600, 1000));
    ShellHarness &shell = demo.shell;
    MainWindow &window = demo.window;
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));

    std::map<double, QList<QSizeF>> sizes;
    ControlTraffic traffic(*shell.app);
    for (const double zoom : {1.0, 2.0}) {
        QPointer<RootView> root = zoomTo(window, *shell.app, zoom);
        ASSERT_TRUE(root) << "the old root view stays";
        const QList<Measure> list = measures();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Measure &m = list[i];
            SCOPED_TRACE(::testing::Message() << m.what.toStdString() << " at " << zoom);
            m.show(*shell.app);
            EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
            EXPECT_TRUE(traffic.awaitAnswered()) << "what the page loads on showing never came";
            sizes[zoom] << m.size(window);
            saveShot(window, QStringLiteral("shell-icon-zoom-%1-%2.png").arg(i).arg(int(zoom * 100)));
        }
    }
    const QList<Measure> all = measures();
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].what.toStdString());
        const QSizeF at100 = sizes[1.0].value(i);
        const QSizeF at200 = sizes[2.0].value(i);
        ASSERT_GT(at100.width(), 0);
        // Twice as large, give or take the rounding of a drawn symbol's antialiased edge.
        EXPECT_NEAR(at200.width(), 2 * at100.width(), 2.0) << at100.width() << " → " << at200.width();
        EXPECT_NEAR(at200.height(), 2 * at100.height(), 2.0) << at100.height() << " → " << at200.height();
    }
    shell.app->setUiZoom(1.0);
    UiScale::resetForTesting();
    AppStyle::apply();
}

} // namespace quorvanta::testing
