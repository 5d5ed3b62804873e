#pragma once
// One application's worth of shell objects over test doubles: settings in a temporary folder, an in-memory
// keyring, the demo account server, a browser that follows the sign-in redirect, and the main window with a
// short splash. The core is either a stand-in (set-up and the core start are recorded calls) or the fake core
// as a real child process, with the state's own set-up and core start.

#include "core/SettingsStore.h"
#include "support/Eventually.h"
#include "support/TestPaths.h"
#include "accounts/AccountsTestSupport.h"

#include "accounts/AuthManager.h"
#include "accounts/InMemorySessionVault.h"
#include "app/shell/MainWindow.h"
#include "control/ControlConnections.h"
#include "control/ControlSession.h"
#include "control/ReplyDecoder.h"
#include "platform/Clock.h"
#include "pages/news/NewsPreferences.h"
#include "platform/MemorySecretStore.h"
#include "state/AppState.h"
#include "state/UiScale.h"
#include "support/ControlCalls.h"
#include "support/FakeCore.h"
#include "support/FastTimings.h"

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvanta::testing {

struct SetupCall
{
    QString provider;
    QString model;
    std::optional<QString> key;
};

class ShellHarness
{
public:
    enum class Core {
        standIn, // makeWindow injects recording stand-ins for set-up and the core start
        fake,    // the state runs the fake core; the window calls the state's own set-up and core start
    };

    explicit ShellHarness(bool setupDone = false, bool signedIn = false, Core core = Core::standIn)
    {
        UiScale::resetForTesting();
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
        if (setupDone)
            settings->setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("dev"));
        if (signedIn)
            (void)vault.write(QStringLiteral("auth.session"), QStringLiteral("restored-session-token"));
        AppState::Dependencies deps;
        deps.defaults = settings.get();
        deps.secrets = secrets;
        if (core == Core::fake) {
            fakeCore = std::make_unique<test::FakeCore>();
            deps.dataDir = fakeCore->dataDir();
            deps.spawnTarget = fakeCore->spawnTarget(appLaunchID());
            deps.supervisorTiming = test::fastSupervisorTiming();
            deps.timing = test::fastStateTiming();
            // The profile is loaded only by the calls under test, never by the poll's batch, so a test knows
            // which load it sees.
            deps.timing.batchEvery = 1'000'000;
        } else {
            deps.dataDir = dir.filePath(QStringLiteral("data"));
        }
        QDir().mkpath(deps.dataDir);
        app = std::make_unique<AppState>(std::move(deps));

        makeAuth(sharedVault);
        browser.attach(opener);
    }

    // The account session is made anew over a keyring whose reads wait until heldVault->release().
    void holdKeyringReads()
    {
        heldVault = std::make_shared<HeldVault>(vault);
        makeAuth(heldVault);
    }

    void makeAuth(std::shared_ptr<SessionVault> keyring)
    {
        AuthManager::Services services;
        services.vault = std::move(keyring);
        services.settings = settings.get();
        services.network = &network;
        services.urlOpener = &opener;
        services.deployment.accountServer = server.base();
        services.deployment.googleClientId = QStringLiteral("demo-client.apps.example");
        services.deployment.googleAuthorization = server.base();
        services.timing.listenerDeadline = std::chrono::seconds(5);
        services.timing.accountServerTimeout = std::chrono::seconds(5);
        auth = std::make_unique<AuthManager>(std::move(services));
    }

    // No core outlives the test: the state's shutdown is awaited while everything it reports to still exists.
    ~ShellHarness()
    {
        if (heldVault)
            heldVault->release(); // the session waits for a read still held
        EXPECT_TRUE(awaitTask(app->shutdown(), std::chrono::seconds(30))) << "the state's shutdown did not end";
        // The supervisor's last events are queued to whichever state is current; they reach this one, not the
        // next test's.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
    ShellHarness(const ShellHarness &) = delete;
    ShellHarness &operator=(const ShellHarness &) = delete;

    // `wire` may fill the options further (the application's real pages, say).
    MainWindow &makeWindow(std::chrono::milliseconds minimumSplash = std::chrono::milliseconds(250),
                           const std::function<void(MainWindow::Options &)> &wire = {})
    {
        MainWindow::Options options;
        options.splash = SplashView::Timing{minimumSplash, std::chrono::milliseconds(40), std::chrono::milliseconds(16)};
        options.opener = &opener;
        if (!fakeCore) {
            options.setupLaunch = [this](QString provider, QString model,
                                         std::optional<QString> key) -> QCoro::Task<bool> {
                setupCalls.push_back({provider, model, key});
                // What a successful completeSetup does for the gate: the set-up version is stored.
                settings->setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("dev"));
                app->restoreDefaults();
                co_return true;
            };
            options.startCore = [this] { ++coreStarts; };
            options.signOutDrain = [this] { ++drains; };
        }
        if (wire)
            wire(options);
        window = std::make_unique<MainWindow>(*app, *auth, *settings, std::move(options));
        return *window;
    }

    // Shows the window and waits until the splash has gone.
    void boot()
    {
        window->show();
        ASSERT_TRUE(test::eventually([&] { return window->booted(); }));
    }

    template<class T>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<InMemorySessionVault> sharedVault = std::make_shared<InMemorySessionVault>();
    InMemorySessionVault &vault = *sharedVault;
    std::shared_ptr<HeldVault> heldVault;
    QNetworkAccessManager network;
    RecordingOpener opener;
    FollowingBrowser browser;
    DemoAccountServer server;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<test::FakeCore> fakeCore; // Core::fake only; outlives the state that launches it
    std::unique_ptr<AppState> app;
    std::unique_ptr<AuthManager> auth;
    std::unique_ptr<MainWindow> window;
    std::vector<SetupCall> setupCalls;
    int coreStarts = 0;
    int drains = 0;
};

// What the pages have asked the core for, to wait until it has all come: the control calls of the main thread
// begun since the last wait ended, no overview load (it is received on the network thread), no large reply still
// being decoded, and what the answers set off on the main thread done. Made before the page is shown, so that it
// sees the page's calls.
class ControlTraffic
{
public:
    explicit ControlTraffic(const AppState &app) : m_app(app) {}

    // Waits until the calls begun since the last wait (or since this watch was made) have ended and their
    // answers have been handled, with the calls to other paths those answers set off; false when that has not
    // come within `ms`. The calls that repeat on their own (the state's poll, the news gathers) go on meanwhile:
    // their later rounds are not waited for, so a loaded machine on which one of them is always in flight still
    // sees the page's own calls answered.
    [[nodiscard]] bool awaitAnswered(int ms = test::kHungAfterMs)
    {
        QHash<QString, int> due; // per path, the number of its calls that have to have ended
        const auto takeNewPaths = [&] {
            bool added = false;
            for (const QString &path : m_calls.paths()) {
                if (!due.contains(path) && m_calls.started(path) > m_mark.value(path)) {
                    due.insert(path, m_calls.started(path));
                    added = true;
                }
            }
            return added;
        };
        (void)takeNewPaths();
        const bool answered = QTest::qWaitFor(
            [&] {
                if (!ended(due))
                    return false;
                // A decoded reply resumes its caller by a queued call, and an answer may set off the next call.
                for (int pass = 0; pass < 4; ++pass)
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                return !takeNewPaths() && ended(due);
            },
            ms);
        for (const QString &path : m_calls.paths())
            m_mark.insert(path, m_calls.started(path));
        return answered;
    }

private:
    bool ended(const QHash<QString, int> &due) const
    {
        for (auto it = due.cbegin(); it != due.cend(); ++it)
            if (m_calls.ended(it.key()) < it.value())
                return false;
        return !m_app.portfolio().overviewInFlight && ReplyDecoder::pool().activeThreadCount() == 0;
    }

    const AppState &m_app;
    test::ControlCalls m_calls;
    QHash<QString, int> m_mark; // per path, the calls begun before the last wait ended
};

// Saves a picture of the widget under the test output folder.
inline void saveShot(QWidget &widget, const QString &file)
{
    // The picture shows the view at rest, after any change still animating.
    auto *root = qobject_cast<RootView *>(&widget);
    if (!root)
        root = widget.findChild<RootView *>();
    if (root) {
        EXPECT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
    }
    QDir().mkpath(quorvanta::test::testOutputDir());
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    EXPECT_TRUE(widget.grab().save(out + QLatin1Char('/') + file)) << file.toStdString();
}

// The largest difference of two colours in any one channel.
inline int channelGap(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colour most of the image is painted in (alpha ignored).
inline QColor mostUsedColour(const QImage &image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })
                      ->first);
}

// Shows the Research page in `mode`, with the stock dossier `subject` or the IPO dossier `offering` open (or the
// list when neither is given).
inline void openResearch(AppState &app, ResearchMode mode, std::optional<QString> subject = std::nullopt,
                         std::optional<QString> offering = std::nullopt)
{
    app.setSelection(NavItem::research);
    app.setResearchMode(mode);
    app.setResearchOpenSubject(std::move(subject));
    app.setIpoOpenOfferingID(std::move(offering));
}

// The news page at rest, as a walk measures it: its first gather in, the automatic gathers stopped and none still
// running. A gather, in the foreground or behind the shown wire, disables Update and puts a spinner in its symbol's
// place, and the tests' quick timings gather over and over. The page starts its gathers again when it is shown anew
// (at another zoom, say).
[[nodiscard]] inline bool newsAtRest(AppState &app)
{
    const QString market = NewsPreferences::instance().market();
    if (!test::eventually([&] { return app.newsResult(market).has_value(); }))
        return false;
    app.stopNewsAutoRefresh();
    return test::eventually([&] { return !app.news().newsBusy && !app.news().newsRefreshing; });
}

} // namespace quorvanta::testing
