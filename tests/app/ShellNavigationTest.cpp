// Root navigation driven by the menu commands and the command palette, the error banner, and zoom.

#include "ShellTestSupport.h"
#include "support/Eventually.h"
#include "support/Settle.h"

#include "app/kit/PageShell.h"
#include "app/kit/SelectableList.h"
#include "app/kit/ToneDot.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/RootView.h"
#include "core/Diagnostics.h"
#include "core/KeychainVault.h"
#include "core/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <array>
#include <atomic>

namespace quorvanta::testing {

namespace {

QAction *action(MainWindow &window, const QString &name)
{
    auto *a = window.findChild<QAction *>(QStringLiteral("action.") + name);
    EXPECT_TRUE(a) << name.toStdString();
    return a;
}

// The selection as the settings file on disk has it ("key=value" lines, in INI or the counting format below). The
// settings objects of the UI thread read the file again only when they next write or sync it.
QString selectionOnDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = "quorvanta.selection=";
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return QString::fromUtf8(line.sliced(key.size()).trimmed());
    }
    return {};
}

QString shownPage(MainWindow &window)
{
    auto *root = window.findChild<RootView *>();
    return root && root->page() ? root->page()->objectName() : QString();
}

class ShellNavigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell.makeWindow(std::chrono::milliseconds(30));
        shell.boot();
        ASSERT_EQ(shell.window->gate(), MainWindow::Gate::root);
    }
    MainWindow &window() { return *shell.window; }
    // The selection is saved on a thread of its own: the file has it a moment after the switch.
    ::testing::AssertionResult savedSelectionBecomes(const QString &raw)
    {
        const QString path = shell.settings->fileName();
        if (QTest::qWaitFor([&] { return selectionOnDisk(path) == raw; }, quorvanta::test::kHungAfterMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "saved " << selectionOnDisk(path).toStdString();
    }
    CommandPalette *palette()
    {
        auto *root = window().findChild<RootView *>();
        return root ? root->palette() : nullptr;
    }

    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true};
};

// A settings format of plain "key=value" lines that counts on which thread the file is written.
struct SettingsWrites
{
    std::atomic<int> onUiThread{0};
    std::atomic<int> elsewhere{0};
};

SettingsWrites &settingsWrites()
{
    static SettingsWrites writes;
    return writes;
}

QSettings::Format countingFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("counted"),
        [](QIODevice &device, QSettings::SettingsMap &map) {
            while (!device.atEnd()) {
                const QByteArray line = device.readLine().trimmed();
                if (const qsizetype eq = line.indexOf('='); eq > 0)
                    map.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
            }
            return true;
        },
        [](QIODevice &device, const QSettings::SettingsMap &map) {
            const bool ui = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++(ui ? settingsWrites().onUiThread : settingsWrites().elsewhere);
            for (auto it = map.begin(); it != map.end(); ++it)
                device.write(it.key().toUtf8() + '=' + it.value().toString().toUtf8() + '\n');
            return true;
        });
    return format;
}

// An application on `settings`, its data in the folder `dir` and its keys in memory.
AppState::Dependencies appDependencies(SettingsStore &settings, const QTemporaryDir &dir)
{
    AppState::Dependencies deps;
    deps.defaults = &settings;
    deps.secrets = std::make_shared<MemorySecretStore>();
    deps.dataDir = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(deps.dataDir);
    return deps;
}

} // namespace

// The page shown is remembered for the next launch, and a page switch never waits for the disk: the settings file
// is written (and synced) on another thread, and what the last switch chose is in the file once the store has
// written what it was given, as when the application quits right after the switch.
TEST(ShellSelectionSave, SwitchesAreWrittenOffTheUiThreadAndTheLastIsOnDiskAtQuit)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("user.counted"));
    SettingsStore settings(file, countingFormat());
    settings.setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("dev"));
    ASSERT_EQ(settings.flush(), QSettings::NoError);
    AppState app(appDependencies(settings, dir));
    auto root = std::make_unique<RootView>(app, settings);
    root->resize(1000, 700);
    root->show();
    settings.flush(); // whatever set-up wrote is written now
    settingsWrites().onUiThread = 0;
    settingsWrites().elsewhere = 0;

    for (const NavItem item : {NavItem::research, NavItem::chat, NavItem::news, NavItem::settings, NavItem::news}) {
        app.setSelection(item);
        QCoreApplication::processEvents(); // where the UI thread's own settings would write the file
    }
    // The file on disk, written a moment after the switch.
    const auto onDisk = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    };
    EXPECT_TRUE(test::eventually([&] { return onDisk().contains("quorvanta.selection=news"); }))
        << "the last switch never reached the file";

    // The last switch, and the root view goes at once; the end of the process waits for what the store was given.
    app.setSelection(NavItem::chat);
    root.reset();
    ASSERT_EQ(settings.flush(), QSettings::NoError);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().split('\n').contains("quorvanta.selection=chat"));
    QCoreApplication::processEvents();
    EXPECT_EQ(settingsWrites().onUiThread, 0) << "the UI thread wrote the settings file";
    EXPECT_GE(settingsWrites().elsewhere, 1);
    EXPECT_TRUE(awaitTask(app.shutdown(), std::chrono::seconds(10)));
}

// A page switch the settings folder refuses is told under the page, whichever it is, and in the event log with the
// folder and the system's reason; the page switch after the folder is mended is written and clears the notice.
TEST(ShellSelectionSave, ASwitchThatCannotBeSavedIsToldUnderThePageUntilOneIs)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Quorvanta"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Quorvanta.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nquorvanta.setupVersion=dev\n");
    file.close();
    SettingsStore settings(file.fileName(), QSettings::IniFormat);
    // Then the settings folder's name is taken by a plain file: no write can go through (even as root).
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppState app(appDependencies(settings, dir));
    RootView root(app, settings);
    root.resize(1000, 700);
    root.show();
    QWidget *notice = root.settingsNotice();
    ASSERT_TRUE(notice);
    auto *text = notice->findChild<QLabel *>(QStringLiteral("settingsNotSavedText"));
    ASSERT_TRUE(text);
    QCoreApplication::processEvents();
    EXPECT_FALSE(notice->isVisible());

    app.setSelection(NavItem::news);
    ASSERT_TRUE(test::eventually([&] { return notice->isVisible(); }));
    const QString message =
        QStringLiteral("Settings could not be saved in %1: Not a directory. Changes hold until Quorvanta quits.").arg(folder);
    EXPECT_EQ(text->text(), message);
    EXPECT_EQ(notice->accessibleName(), QStringLiteral("Warning: ") + message);
    EXPECT_TRUE(root.page()->isVisible());
    EXPECT_GE(notice->geometry().top(), root.page()->geometry().bottom()) << "under the page, not over it";
    // The log redacts what looks like a symbol or a token, which a temporary folder's random name may.
    const auto logged = [&](const QString &event) {
        const QStringList &ring = app.eventLog().ring();
        return std::count_if(ring.begin(), ring.end(), [&](const QString &line) { return line.contains(event); });
    };
    EXPECT_EQ(logged(QStringLiteral(" settings.write.failed ") + Diagnostics::redactLog(folder) + QStringLiteral(": Not a directory")), 1);

    app.setSelection(NavItem::research); // a page built after the notice: the notice stays under it
    ASSERT_EQ(settings.flush(), QSettings::AccessError);
    QCoreApplication::processEvents();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_GE(notice->geometry().top(), root.page()->geometry().bottom());
    EXPECT_EQ(logged(QStringLiteral(" settings.write.failed ")), 1) << "one line per failure";
    saveShot(root, QStringLiteral("shell-settings-not-saved.png"));

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    app.setSelection(NavItem::chat);
    ASSERT_TRUE(test::eventually([&] { return !notice->isVisible(); }));
    EXPECT_EQ(logged(QStringLiteral(" settings.write.ok ") + Diagnostics::redactLog(folder)), 1);
    ASSERT_EQ(settings.flush(), QSettings::NoError);
    const QString copy = dir.filePath(QStringLiteral("copy.conf")); // a name no settings object here has used
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/Quorvanta.conf"), copy));
    const QSettings reader(copy, QSettings::IniFormat);
    EXPECT_EQ(reader.value(QStringLiteral("quorvanta.selection")).toString(), QStringLiteral("chat"));
    EXPECT_TRUE(awaitTask(app.shutdown(), std::chrono::seconds(10)));
}

// Page switches interleaved with the UI's own settings writes (the paused-key list, the settings pane), round after
// round on tmpfs, where writes follow each other fastest: once the store has written what it was given, a reader
// that never saw the file finds every key's last value.
TEST(ShellSelectionSave, InterleavedWithTheUiSettingsEveryKeysLastValueIsOnDisk)
{
    const bool tmpfs = QDir(QStringLiteral("/dev/shm")).exists();
    QTemporaryDir dir = tmpfs ? QTemporaryDir(QStringLiteral("/dev/shm/quorvanta-shell-XXXXXX")) : QTemporaryDir();
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Quorvanta.conf"));
    SettingsStore settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("dev"));
    AppState app(appDependencies(settings, dir));
    RootView root(app, settings);
    root.resize(1000, 700);
    root.show();

    const std::array items{NavItem::research, NavItem::chat, NavItem::news, NavItem::settings, NavItem::portfolio};
    const std::array panes{SettingsPane::models, SettingsPane::keys, SettingsPane::preferences, SettingsPane::support};
    const QString kite = QString::fromLatin1(KeychainVault::kiteEnablementId);
    constexpr int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        app.setSelection(items[size_t(round) % items.size()]);
        KeychainVault::setProviderEnabled(settings, round % 2 == 0, kite);
        app.setSettingsPane(panes[size_t(round) % panes.size()]);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(settings.flush(), QSettings::NoError);

    const QString copy = dir.filePath(QStringLiteral("copy.conf")); // a name no settings object here has used
    ASSERT_TRUE(QFile::copy(file, copy));
    const QSettings reader(copy, QSettings::IniFormat);
    constexpr int last = rounds - 1;
    EXPECT_EQ(reader.value(QStringLiteral("quorvanta.selection")).toString(),
              NavItems::rawValue(items[size_t(last) % items.size()]));
    EXPECT_EQ(reader.value(QStringLiteral("quorvanta.settingsPane")).toString(),
              SettingsPanes::rawValue(panes[size_t(last) % panes.size()]));
    EXPECT_EQ(reader.value(QStringLiteral("quorvanta.keys.disabled")).toStringList(),
              last % 2 == 0 ? QStringList() : QStringList{kite});
    EXPECT_EQ(reader.value(QStringLiteral("quorvanta.setupVersion")).toString(), QStringLiteral("dev"));
    EXPECT_TRUE(awaitTask(app.shutdown(), std::chrono::seconds(10)));
}

TEST_F(ShellNavigation, MenuCommandsSelectPagesPersistAndForgetTheResearchSubject)
{
    EXPECT_EQ(shownPage(window()), QStringLiteral("page.portfolio")) << "the initial page";
    EXPECT_FALSE(shell.settings->contains(QStringLiteral("quorvanta.selection"))) << "nothing written at start";

    shell.app->setResearchOpenSubject(QStringLiteral("NSE:INFY"));
    shell.app->setIpoOpenOfferingID(QStringLiteral("ipo-1"));
    action(window(), QStringLiteral("nav.research"))->trigger();
    EXPECT_EQ(shownPage(window()), QStringLiteral("page.research"));
    EXPECT_EQ(shell.app->research().researchOpenSubject, QStringLiteral("NSE:INFY")) << "research keeps the subject";
    EXPECT_TRUE(savedSelectionBecomes(QStringLiteral("research")));

    struct Case { const char *action; NavItem item; const char *page; const char *refresh; };
    const Case cases[] = {
        {"nav.chat", NavItem::chat, "page.chat", "Refresh Now"},
        {"nav.news", NavItem::news, "page.news", "Update Wire"},
        {"settings", NavItem::settings, "page.settings", "Refresh Now"},
        {"nav.portfolio", NavItem::portfolio, "page.portfolio", "Refresh Now"},
        {"nav.settings", NavItem::settings, "page.settings", "Refresh Now"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        action(window(), QString::fromLatin1(c.action))->trigger();
        EXPECT_EQ(shell.app->shell().selection, c.item);
        EXPECT_EQ(shownPage(window()), QString::fromLatin1(c.page));
        EXPECT_TRUE(savedSelectionBecomes(NavItems::rawValue(c.item)));
        EXPECT_EQ(action(window(), QStringLiteral("refresh"))->text(), QString::fromLatin1(c.refresh));
    }
    EXPECT_EQ(shell.app->research().researchOpenSubject, std::nullopt);
    EXPECT_EQ(shell.app->ipo().ipoOpenOfferingID, std::nullopt);

    // The shortcuts are Ctrl+1 … Ctrl+5 in page order, Ctrl+, for settings, Ctrl+K for the palette.
    EXPECT_EQ(action(window(), QStringLiteral("nav.chat"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_EQ(action(window(), QStringLiteral("nav.settings"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+5")));
    EXPECT_EQ(action(window(), QStringLiteral("settings"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(action(window(), QStringLiteral("palette"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_FALSE(action(window(), QStringLiteral("checkForUpdates"))->isEnabled());
}

TEST_F(ShellNavigation, EveryPageShowsItsScaffoldWithItsTitle)
{
    for (NavItem item : NavItems::all()) {
        shell.app->setSelection(item);
        auto *page = qobject_cast<PageShell *>(window().findChild<RootView *>()->page());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->title(), NavItems::title(item));
        quorvanta::test::settle();
        saveShot(window(), QStringLiteral("shell-root-%1.png").arg(NavItems::rawValue(item)));
    }
}

TEST_F(ShellNavigation, PaletteFiltersMovesRunsAndCloses)
{
    action(window(), QStringLiteral("palette"))->trigger();
    ASSERT_TRUE(palette());
    EXPECT_TRUE(palette()->isVisible());
    EXPECT_EQ(palette()->selection(), QStringLiteral("nav.chat"));
    saveShot(window(), QStringLiteral("shell-palette.png"));
    action(window(), QStringLiteral("palette"))->trigger();
    EXPECT_TRUE(shell.app->shell().showPalette) << "Ctrl+K while open leaves it open";

    auto *field = palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    QTest::keyClicks(field, QStringLiteral("set"));
    QStringList ids;
    for (const PaletteCommand &c : palette()->filteredCommands())
        ids << c.id;
    EXPECT_EQ(ids, (QStringList{"nav.research", "nav.settings", "zoom.reset"}));
    EXPECT_EQ(palette()->selection(), QStringLiteral("nav.research"));
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(palette()->selection(), QStringLiteral("zoom.reset")) << "no wrap past the last row";
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(palette()->selection(), QStringLiteral("nav.settings"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(shell.app->shell().showPalette);
    EXPECT_EQ(shell.app->shell().selection, NavItem::settings);
    EXPECT_FALSE(palette());

    // Reopened: empty query; a query that matches nothing keeps the palette open on Return.
    shell.app->setShowPalette(true);
    field = palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClicks(field, QStringLiteral("xyz"));
    EXPECT_TRUE(palette()->findChild<QLabel *>(QStringLiteral("paletteEmpty")));
    EXPECT_EQ(palette()->selection(), std::nullopt);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(shell.app->shell().showPalette);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(shell.app->shell().showPalette);

    // A click on the backdrop closes it; a click on a row runs that row.
    shell.app->setShowPalette(true);
    QWidget *backdrop = window().findChild<QWidget *>(QStringLiteral("paletteBackdrop"));
    ASSERT_TRUE(backdrop);
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(shell.app->shell().showPalette);
    shell.app->setShowPalette(true);
    QWidget *row = palette()->findChild<QWidget *>(QStringLiteral("paletteRow.nav.news"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_FALSE(shell.app->shell().showPalette);
    EXPECT_EQ(shell.app->shell().selection, NavItem::news);
}

TEST_F(ShellNavigation, PaletteZoomAtTheTopStillClosesAndLeavesTheZoom)
{
    shell.app->setUiZoom(2.0);
    shell.app->setShowPalette(true);
    ASSERT_TRUE(palette());
    auto *field = palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    QTest::keyClicks(field, QStringLiteral("zoom in"));
    ASSERT_EQ(palette()->selection(), QStringLiteral("zoom.in"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(shell.app->shell().showPalette);
    EXPECT_DOUBLE_EQ(shell.app->shell().uiZoom, 2.0);
}

TEST_F(ShellNavigation, ZoomRebuildsTheGatedContentAndFollowsTheSteps)
{
    const int builds = window().gateBuilds();
    QPointer<QWidget> before = window().gateWidget();
    const double titleBefore = window().findChild<RootView *>()->page()->findChild<QLabel *>()->font().pointSizeF();
    const int startsBefore = shell.coreStarts;

    action(window(), QStringLiteral("zoomIn"))->trigger();
    EXPECT_NEAR(shell.app->shell().uiZoom, 1.1, 1e-9);
    EXPECT_EQ(window().gateBuilds(), builds + 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before) << "the old content is discarded";
    auto *root = window().findChild<RootView *>();
    ASSERT_TRUE(root);
    EXPECT_GT(root->page()->findChild<QLabel *>()->font().pointSizeF(), titleBefore);
    ASSERT_TRUE(test::eventually([&] { return shell.coreStarts == startsBefore + 1; }))
        << "the rebuilt root asks for the core again (harmless while it runs)";
    saveShot(window(), QStringLiteral("shell-root-zoom110.png"));

    struct Case { double zoom; bool in; bool out; bool actual; };
    const Case cases[] = {{1.0, true, true, false}, {2.0, false, true, true}, {0.8, true, false, true},
                          {1.2, true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        shell.app->setUiZoom(c.zoom);
        EXPECT_EQ(action(window(), QStringLiteral("zoomIn"))->isEnabled(), c.in);
        EXPECT_EQ(action(window(), QStringLiteral("zoomOut"))->isEnabled(), c.out);
        EXPECT_EQ(action(window(), QStringLiteral("actualSize"))->isEnabled(), c.actual);
    }

    shell.app->setUiZoom(1.9);
    action(window(), QStringLiteral("zoomIn"))->trigger();
    EXPECT_DOUBLE_EQ(shell.app->shell().uiZoom, 2.0);
    EXPECT_FALSE(action(window(), QStringLiteral("zoomIn"))->isEnabled());
    const int atTop = window().gateBuilds();
    action(window(), QStringLiteral("zoomIn"))->trigger();
    EXPECT_EQ(window().gateBuilds(), atTop) << "an unchanged zoom rebuilds nothing";
    action(window(), QStringLiteral("actualSize"))->trigger();
    EXPECT_DOUBLE_EQ(shell.app->shell().uiZoom, 1.0);
    EXPECT_EQ(window().gate(), MainWindow::Gate::root);
}

TEST_F(ShellNavigation, ErrorBannerShowsLastErrorAndDismissClearsIt)
{
    auto banner = [&] { return window().findChild<QWidget *>(QStringLiteral("errorBanner")); };
    EXPECT_FALSE(banner()->isVisible());
    shell.app->setLastError(QString());
    EXPECT_FALSE(banner()->isVisible()) << "an empty text shows no banner";
    shell.app->setLastError(QStringLiteral("The core refused the request."));
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(window().findChild<QLabel *>(QStringLiteral("errorBannerText"))->text(),
              QStringLiteral("The core refused the request."));
    saveShot(window(), QStringLiteral("shell-root-error.png"));
    // An error's text is shown as it came, never read as markup.
    const QString markup = QStringLiteral("<b>refused</b> <img src=\"file:///etc/hostname\">");
    shell.app->setLastError(markup);
    const auto *text = window().findChild<QLabel *>(QStringLiteral("errorBannerText"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), markup);
    QTest::mouseClick(window().findChild<QPushButton *>(QStringLiteral("errorBannerDismiss")), Qt::LeftButton);
    EXPECT_EQ(shell.app->conn().lastError, std::nullopt);
    EXPECT_TRUE(test::eventually([&] { return !banner()->isVisible(); })) << "it leaves (moving away with motion)";
}

TEST_F(ShellNavigation, SidebarRowClickSelectsAndFooterShowsTheConnection)
{
    QWidget *row = window().findChild<QWidget *>(QStringLiteral("navRow.chat"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(shell.app->shell().selection, NavItem::chat);
    EXPECT_EQ(window().findChild<QLabel *>(QStringLiteral("connectionLabel"))->text(), QStringLiteral("offline"));
    const auto *dot = window().findChild<ToneDot *>(QStringLiteral("connectionDot"));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->color(), ThemeColor::inkMuted) << "offline is muted";
    EXPECT_EQ(RootView::connectionLabel(int(AppState::Conn::connecting)), QStringLiteral("starting\u2026"));
    EXPECT_EQ(RootView::connectionLabel(int(AppState::Conn::exhausted)), QStringLiteral("restart needed"));
}

} // namespace quorvanta::testing

namespace quorvanta::testing {

// After the palette closes the keyboard is not left nowhere: a command that switched the page puts the focus in
// that page, and a palette closed without a command gives the focus back where it was.
TEST_F(ShellNavigation, ThePaletteHandsTheFocusBackOrIntoThePageItSwitchedTo)
{
    window().show();
    window().activateWindow();
    QApplication::setActiveWindow(&window());
    auto *root = window().findChild<RootView *>();
    ASSERT_TRUE(root);
    QWidget *nav = root->navList();
    nav->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::eventually([&] { return QApplication::focusWidget() == nav; }));

    action(window(), QStringLiteral("palette"))->trigger();
    ASSERT_TRUE(palette());
    auto *field = palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    ASSERT_TRUE(test::eventually([&] { return QApplication::focusWidget() == field; }));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == nav; }))
        << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");

    action(window(), QStringLiteral("palette"))->trigger();
    field = palette()->findChild<QLineEdit *>(QStringLiteral("paletteQuery"));
    ASSERT_TRUE(test::eventually([&] { return QApplication::focusWidget() == field; }));
    QTest::keyClicks(field, QStringLiteral("news"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(shell.app->shell().selection, NavItem::news);
    QWidget *page = root->page();
    EXPECT_TRUE(test::eventually(
        [&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == page || page->isAncestorOf(focus));
        }))
        << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
}

} // namespace quorvanta::testing
