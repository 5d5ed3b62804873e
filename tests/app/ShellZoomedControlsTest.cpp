// At 200 % the symbols of controls whose size follows the text beside them are drawn twice as large as at 100 %:
// Clear History's trash, and a holding row's research button with its chart symbol; so is the room the buttons
// leave round their text and symbol (Clear History, the IPO list's Discover, refresh and Open buttons, the audit's
// Run audit and Answer); so do the chat's Send button and the display name's pencil, symbols of buttons too. The
// sidebar's logo, no button, keeps its size in points. Measured in the whole window over the fake core playing the
// demo.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"

#include "app/kit/AppStyle.h"
#include "app/shell/RootView.h"
#include "app/wiring/PageWiring.h"
#include "pages/portfolio/HoldingsModel.h"
#include "pages/portfolio/HoldingsTable.h"
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>

#include <functional>
#include <map>

namespace quorvanta::testing {

namespace {

// The columns of `area` (window coordinates) holding anything apart from the area's most used colour, as runs of
// [first, last] in layout pixels from the area's left edge.
QList<std::pair<double, double>> inkRuns(QWidget &window, const QRect &area)
{
    const QImage shot = window.grab(area).toImage();
    const QColor ground = mostUsedColour(shot);
    const double ratio = shot.devicePixelRatio();
    QList<std::pair<double, double>> runs;
    int start = -1;
    for (int x = 0; x <= shot.width(); ++x) {
        bool ink = false;
        for (int y = 0; x < shot.width() && y < shot.height() && !ink; ++y)
            ink = channelGap(shot.pixelColor(x, y), ground) > 60;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.append({start / ratio, x / ratio});
            start = -1;
        }
    }
    return runs;
}

template <typename T>
T *shownControl(QWidget &window, const QString &name)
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

// The first holding row's actions cell, in window coordinates, once the holdings are in.
QRect actionsCell(QWidget &window)
{
    auto *table = shownControl<HoldingsTable>(window, QStringLiteral("holdingsTable"));
    if (!table)
        return {};
    EXPECT_TRUE(test::eventually([&] { return table->view()->model()->rowCount() > 0; }));
    QTableView *view = table->view();
    const QRect cell = view->visualRect(view->model()->index(0, HoldingsModel::actions));
    // Scrolled into the page's view: the table stands below the fold at 200 %.
    for (QWidget *w = table->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget()) {
            const QPoint middle = view->viewport()->mapTo(area->widget(), cell.center());
            area->ensureVisible(middle.x(), middle.y(), 0, cell.height());
            break;
        }
    }
    return QRect(view->viewport()->mapTo(&window, cell.topLeft()), cell.size());
}

struct ZoomedControl
{
    QString what;
    std::function<void(AppState &)> show;
    std::function<QSizeF(QWidget &)> size;
    // How much larger it is drawn at 200 % than at 100 %.
    double growth;
};

QList<ZoomedControl> zoomedControls()
{
    const auto page = [](NavItem item) { return [item](AppState &app) { app.setSelection(item); }; };
    const auto iconOf = [](const char *name) {
        return [name](QWidget &w) {
            return QSizeF(shownControl<QAbstractButton>(w, QString::fromLatin1(name))->iconSize());
        };
    };
    const auto paddingOf = [](const char *name) {
        return [name](QWidget &w) {
            auto *button = shownControl<QPushButton>(w, QString::fromLatin1(name));
            if (!button)
                return QSizeF();
            // Its text or symbol, not the spinner of a load still running.
            EXPECT_TRUE(test::eventually([&] { return !button->text().isEmpty() || !button->icon().isNull(); }));
            return QSizeF(test::buttonPadding(button));
        };
    };
    const auto settings = [](AppState &app) {
        app.setSelection(NavItem::settings);
        app.setSettingsPane(SettingsPane::account);
    };
    const auto research = [](ResearchMode mode) {
        return [mode](AppState &app) {
            app.setSelection(NavItem::research);
            app.setResearchOpenSubject(std::nullopt);
            app.setResearchMode(mode);
        };
    };
    return {
        {QStringLiteral("Clear History's trash"), page(NavItem::chat), iconOf("chat.clearHistory"), 2.0},
        // The room round a button's text and symbol, across and down.
        {QStringLiteral("Clear History's padding"), page(NavItem::chat), paddingOf("chat.clearHistory"), 2.0},
        {QStringLiteral("Discover's padding"), research(ResearchMode::ipos), paddingOf("discover"), 2.0},
        {QStringLiteral("the current IPOs' refresh padding"), research(ResearchMode::ipos), paddingOf("currentRefresh"), 2.0},
        {QStringLiteral("the saved IPOs' refresh padding"), research(ResearchMode::ipos), paddingOf("savedRefresh"), 2.0},
        {QStringLiteral("the IPO list's Open padding"), research(ResearchMode::ipos), paddingOf("open"), 2.0},
        {QStringLiteral("Run audit's padding"), research(ResearchMode::system), paddingOf("audit.run"), 2.0},
        {QStringLiteral("Answer's padding"), research(ResearchMode::system), paddingOf("audit.answer"), 2.0},
        {QStringLiteral("a holding row's research button"), page(NavItem::portfolio),
         [](QWidget &w) {
             const QRect cell = actionsCell(w);
             const QRect button = HoldingsTable::researchButtonRect(cell);
             // Its magnifying glass: the ink inside the button's border.
             const QList<std::pair<double, double>> runs = inkRuns(w, button.adjusted(4, 4, -4, -4));
             const double glass = runs.isEmpty() ? 0 : runs.last().second - runs.first().first;
             return QSizeF(button.height(), glass);
         },
         2.0},
        {QStringLiteral("a holding row's chart symbol"), page(NavItem::portfolio),
         [](QWidget &w) {
             const QRect cell = actionsCell(w);
             const QRect button = HoldingsTable::researchButtonRect(cell);
             // The last ink right of the button.
             const QRect beyond(button.right() + 2, cell.top(), cell.right() - button.right() - 1, cell.height());
             const QList<std::pair<double, double>> runs = inkRuns(w, beyond);
             return QSizeF(runs.isEmpty() ? 0 : runs.last().second - runs.last().first, 0);
         },
         2.0},
        {QStringLiteral("the Send button's symbol"), page(NavItem::chat), iconOf("chat.send"), 2.0},
        {QStringLiteral("the display name's pencil"), settings, iconOf("account.editName"), 2.0},
        // Fixed in points: the logo's 26 × 26 frame.
        {QStringLiteral("the sidebar's logo"), page(NavItem::chat),
         [](QWidget &w) { return QSizeF(shownControl<QLabel>(w, QStringLiteral("sidebarLogo"))->size()); }, 1.0},
    };
}

} // namespace

TEST(ShellZoomedControls, FollowTheZoomUnlessFixedInPoints)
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
        const QList<ZoomedControl> list = zoomedControls();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const ZoomedControl &c = list[i];
            SCOPED_TRACE(::testing::Message() << c.what.toStdString() << " at " << zoom);
            c.show(*shell.app);
            EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
            EXPECT_TRUE(traffic.awaitAnswered());
            sizes[zoom] << c.size(window);
            saveShot(window, QStringLiteral("shell-zoomed-controls-%1-%2.png").arg(i).arg(int(zoom * 100)));
        }
    }
    const QList<ZoomedControl> all = zoomedControls();
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].what.toStdString());
        const QSizeF at100 = sizes[1.0].value(i);
        const QSizeF at200 = sizes[2.0].value(i);
        ASSERT_GT(at100.width(), 0);
        // Give or take the rounding of a drawn symbol's antialiased edge.
        EXPECT_NEAR(at200.width(), all[i].growth * at100.width(), 2.0) << at100.width() << " → " << at200.width();
        EXPECT_NEAR(at200.height(), all[i].growth * at100.height(), 2.0) << at100.height() << " → " << at200.height();
    }
    shell.app->setUiZoom(1.0);
    UiScale::resetForTesting();
    AppStyle::apply();
}

} // namespace quorvanta::testing
