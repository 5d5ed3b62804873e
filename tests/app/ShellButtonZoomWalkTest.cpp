// Every button on every screen follows the zoom, its symbol included: at 200 % each button the window shows (the
// sidebar's, every page's, every research mode's and settings pane's, a stock dossier's and the broker's credential
// sheet's) is twice as tall as at 100 %, a button with only a symbol twice as wide too, and the symbol it shows (its
// icon, or a symbol label inside it) twice as large. Measured in the whole window over the fake core playing the
// demo; the buttons of the two zooms are matched by where they stand (the object names from the window down).

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellDemoPages.h"

#include "app/kit/AppStyle.h"
#include "app/shell/RootView.h"
#include "app/wiring/PageWiring.h"
#include "pages/settings/keys/KeysPane.h"
#include "pages/settings/keys/VenueCredentialSheet.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>

namespace quorvanta::testing {

namespace {

// What is measured of one button.
struct ButtonMeasure
{
    QSize size;
    QSize icon;   // its icon's size, when it shows one
    QSize symbol; // a symbol label's picture inside it, when it holds one
    bool textless = false;
    // Qt's own 4 px beside a push button's symbol (the room it keeps for a text), which does not grow.
    int fixedRoom = 0;
};

// Where a widget stands: the object names (or class names) from `top` down to it.
QString placeOf(const QWidget *widget, const QWidget *top)
{
    QStringList names;
    for (const QWidget *w = widget; w && w != top; w = w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names.join(QLatin1Char('/'));
}

// Every shown button under `top`, by its place (a number after the place of the second and later at one place).
std::map<QString, ButtonMeasure> shownButtons(QWidget *top)
{
    std::map<QString, ButtonMeasure> out;
    QHash<QString, int> seen;
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(top) || !button->isVisible() || button->size().isEmpty())
            continue;
        QString place = placeOf(button, top);
        if (const int before = seen[place]++)
            place += QStringLiteral("#%1").arg(before);
        ButtonMeasure m;
        m.size = button->size();
        if (!button->icon().isNull())
            m.icon = button->iconSize();
        for (QLabel *label : button->findChildren<QLabel *>())
            if (label->isVisible() && !label->pixmap().isNull())
                m.symbol = label->pixmap().deviceIndependentSize().toSize();
        m.textless = button->text().isEmpty() && button->findChildren<QLabel *>().isEmpty();
        if (qobject_cast<QPushButton *>(button) && !button->icon().isNull())
            m.fixedRoom = 4;
        out[place] = m;
    }
    return out;
}

struct Screen
{
    QString name;
    std::function<void(AppState &)> show;
    // The broker's credential sheet: opened over the screen, its buttons measured instead of the window's.
    bool brokerSheet = false;
};

QList<Screen> screens()
{
    QList<Screen> out;
    for (const NavItem item : NavItems::all()) {
        if (item == NavItem::research || item == NavItem::settings)
            continue;
        out << Screen{NavItems::rawValue(item), [item](AppState &app) { app.setSelection(item); }};
    }
    for (const ResearchMode mode : allResearchModes())
        out << Screen{QStringLiteral("research-") + rawValue(mode), [mode](AppState &app) {
                          app.setSelection(NavItem::research);
                          app.setResearchOpenSubject(std::nullopt);
                          app.setResearchMode(mode);
                      }};
    out << Screen{QStringLiteral("dossier-TCS"), [](AppState &app) {
                      app.setSelection(NavItem::research);
                      app.setResearchMode(ResearchMode::stocks);
                      app.setResearchOpenSubject(QStringLiteral("TCS"));
                  }};
    for (const SettingsPane pane : SettingsPanes::all())
        out << Screen{QStringLiteral("settings-") + SettingsPanes::rawValue(pane), [pane](AppState &app) {
                          app.setSelection(NavItem::settings);
                          app.setSettingsPane(pane);
                      }};
    out << Screen{QStringLiteral("broker-sheet"),
                  [](AppState &app) {
                      app.setSelection(NavItem::settings);
                      app.setSettingsPane(SettingsPane::keys);
                  },
                  true};
    return out;
}

QDialog *shownDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The buttons of `screen` at the zoom the window has now.
std::map<QString, ButtonMeasure> measureScreen(const Screen &screen, MainWindow &window, AppState &app,
                                               ControlTraffic &traffic)
{
    const QPointer<RootView> root = window.findChild<RootView *>();
    screen.show(app);
    EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
    EXPECT_TRUE(traffic.awaitAnswered()) << "what the screen loads on showing never came";
    // Update shows its symbol only while no gather runs.
    if (app.shell().selection == NavItem::news) {
        EXPECT_TRUE(newsAtRest(app));
    }
    if (!screen.brokerSheet) {
        saveShot(window, QStringLiteral("shell-button-zoom-%1-%2.png").arg(screen.name).arg(int(UiScale::uiScale() * 100)));
        return shownButtons(root);
    }
    KeysPane *pane = nullptr;
    EXPECT_TRUE(test::eventually([&] { return (pane = window.findChild<KeysPane *>()) != nullptr; }));
    if (!pane)
        return {};
    pane->editBroker();
    QPointer<QDialog> sheet;
    EXPECT_TRUE(test::eventually([&] { return (sheet = shownDialog()) != nullptr; })) << "no sheet opened";
    if (!sheet)
        return {};
    EXPECT_TRUE(traffic.awaitAnswered());
    auto buttons = shownButtons(sheet);
    sheet->reject();
    EXPECT_TRUE(test::eventually([&] { return !sheet || !sheet->isVisible(); }));
    return buttons;
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

TEST(ShellButtonZoomWalk, EveryButtonAndItsSymbolFollowTheZoom)
{
    DemoWindow demo(QSize(1600, 1000));
    ShellHarness &shell = demo.shell;
    MainWindow &window = demo.window;
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    EXPECT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));

    ControlTraffic traffic(*shell.app);
    std::map<double, std::map<QString, std::map<QString, ButtonMeasure>>> found; // zoom → screen → place → measure
    for (const double zoom : {1.0, 2.0}) {
        QPointer<RootView> root = zoomTo(window, *shell.app, zoom);
        ASSERT_TRUE(root) << "the old root view stays";
        for (const Screen &screen : screens()) {
            SCOPED_TRACE(::testing::Message() << screen.name.toStdString() << " at " << zoom);
            found[zoom][screen.name] = measureScreen(screen, window, *shell.app, traffic);
        }
    }

    int matched = 0;
    QStringList report;
    for (const Screen &screen : screens()) {
        const auto &at100 = found[1.0][screen.name];
        const auto &at200 = found[2.0][screen.name];
        EXPECT_FALSE(at100.empty()) << screen.name.toStdString() << " shows no button";
        for (const auto &[place, small] : at100) {
            const auto large = at200.find(place);
            if (large == at200.end())
                continue;
            ++matched;
            const ButtonMeasure &big = large->second;
            const QString what = screen.name + QStringLiteral(": ") + place;
            report << what + QStringLiteral(" %1 → %2").arg(sizeText(small.size), sizeText(big.size))
                          + (small.icon.isEmpty() ? QString()
                                                  : QStringLiteral(", icon %1 → %2").arg(sizeText(small.icon),
                                                                                         sizeText(big.icon)))
                          + (small.symbol.isEmpty() ? QString()
                                                    : QStringLiteral(", symbol %1 → %2")
                                                          .arg(sizeText(small.symbol), sizeText(big.symbol)));
            SCOPED_TRACE(what.toStdString());
            // Twice as tall, give or take the rounding of the text's line height and of a pixel each side.
            EXPECT_NEAR(big.size.height(), 2 * small.size.height(), 3)
                << sizeText(small.size).toStdString() << " → " << sizeText(big.size).toStdString();
            // A button with a symbol only twice as wide too (a push button sized by its content keeps Qt's 4 px).
            if (small.textless) {
                const int wide = big.size.width(), twice = 2 * small.size.width();
                EXPECT_TRUE(std::abs(wide - twice) <= 3 || std::abs(wide - (twice - small.fixedRoom)) <= 3)
                    << sizeText(small.size).toStdString() << " → " << sizeText(big.size).toStdString();
            }
            // Its symbol twice as large, give or take a pixel's rounding.
            if (!small.icon.isEmpty()) {
                EXPECT_NEAR(big.icon.width(), 2 * small.icon.width(), 1)
                    << "icon " << sizeText(small.icon).toStdString() << " → " << sizeText(big.icon).toStdString();
                EXPECT_NEAR(big.icon.height(), 2 * small.icon.height(), 1);
            }
            if (!small.symbol.isEmpty()) {
                EXPECT_NEAR(big.symbol.width(), 2 * small.symbol.width(), 1)
                    << "symbol " << sizeText(small.symbol).toStdString() << " → "
                    << sizeText(big.symbol).toStdString();
                EXPECT_NEAR(big.symbol.height(), 2 * small.symbol.height(), 1);
            }
        }
    }
    RecordProperty("buttons", report.join(QStringLiteral("\n")).toStdString());
    if (qEnvironmentVariableIsSet("QUORVANTA_BUTTON_REPORT"))
        std::cout << report.join(QStringLiteral("\n")).toStdString() << std::endl;
    EXPECT_GT(matched, 50) << "few buttons were found at both zooms";
    shell.app->setUiZoom(1.0);
    UiScale::resetForTesting();
    AppStyle::apply();
}

} // namespace quorvanta::testing

