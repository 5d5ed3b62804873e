// The start-up gates over the real first-run setup and the real core start: the fake core runs as a child
// process, "Launch Quorvanta" goes through AppState::completeSetup, and the Quit command stops the core.

#include "ShellTestSupport.h"
#include "support/Eventually.h"

#include "app/shell/RootView.h"
#include "app/shell/SetupView.h"
#include "app/shell/Termination.h"
#include "core/EnvFile.h"
#include "core/KeychainVault.h"
#include "state/ProviderOption.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace quorvanta::testing {

namespace {

using Gate = MainWindow::Gate;
using test::FakeCore;

const QString kProvider = QStringLiteral("openai");
const QString kModel = QStringLiteral("gpt-5.6-luna");
const QString kTypedKey = QStringLiteral("  sk-e2e-4711 "); // the state trims it
const QString kE2EKey = QStringLiteral("sk-e2e-4711");
const QString kRuntimeConfig = QStringLiteral("/runtime/config");

// Scripts the core's replies per "METHOD /path" (see tests/fake_core/quorvanta/control_routes.py).
void scriptReplies(const FakeCore &core, const QJsonObject &control)
{
    core.setScenario({{"control", control}});
}

QJsonObject jsonReply(const QJsonObject &json)
{
    return {{"json", json}};
}

// The LLM settings as .env and the core's "llm" scope hold them.
QMap<QString, QString> expectedLLMSettings()
{
    return {{QStringLiteral("LLM_PROVIDER"), kProvider},
            {QStringLiteral("LLM_BASE_URL"), ProviderOption::lookup(kProvider).baseUrl},
            {QStringLiteral("LLM_MODEL"), kModel},
            {QStringLiteral("LLM_API_KEY"), kE2EKey}};
}

QMap<QString, QString> llmScopeOf(const QJsonObject &runtimeBody)
{
    const QJsonArray set = runtimeBody.value(QStringLiteral("set")).toArray();
    if (set.size() != 1 || set.at(0).toObject().value(QStringLiteral("scope")).toString() != QLatin1String("llm"))
        return {};
    QMap<QString, QString> values;
    const QJsonObject object = set.at(0).toObject().value(QStringLiteral("values")).toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

bool logged(const AppState &app, const QString &text)
{
    for (const QString &line : app.eventLog().ring()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

// What the screens showed of each error. A good state poll clears the state's error again within one poll
// period, so the labels are read the moment the error is set: the setup screen connected to the state before
// this probe and has updated its label by then, and the root view shows the error it finds when it is built.
class ErrorProbe
{
public:
    struct Sighting
    {
        QString error;
        QString setupLabel; // empty: the label was hidden or there was no setup screen
    };

    ErrorProbe(AppState &app, MainWindow &window)
    {
        QObject::connect(&app, &AppState::changed, &m_context, [this, &app, &window](AppState::Field field) {
            if (field != AppState::Field::lastError || !app.conn().lastError)
                return;
            const auto *label = window.findChild<QLabel *>(QStringLiteral("setupError"));
            seen.push_back({*app.conn().lastError, label && label->isVisible() ? label->text() : QString()});
        });
        QObject::connect(&window, &MainWindow::gateChanged, &m_context, [this, &window] {
            const auto *banner = window.findChild<QLabel *>(QStringLiteral("errorBannerText"));
            if (window.gate() == Gate::root && banner && banner->isVisible())
                rootBanners << banner->text();
        });
    }

    std::optional<Sighting> find(const QString &prefix) const
    {
        for (const Sighting &s : seen) {
            if (s.error.startsWith(prefix))
                return s;
        }
        return std::nullopt;
    }

    std::vector<Sighting> seen;
    QStringList rootBanners;

private:
    QObject m_context; // ends both connections with the probe
};

// Shows the window and waits for the setup screen with a connected core whose poll has run. A signed-out user
// goes through "Continue with Google" first; the core is not started before the sign-in.
void bootToSetup(ShellHarness &shell, bool signedIn)
{
    shell.boot();
    MainWindow &window = *shell.window;
    if (!signedIn) {
        ASSERT_EQ(window.gate(), Gate::signIn);
        EXPECT_EQ(shell.app->conn().connection, AppState::Conn::disconnected);
        EXPECT_TRUE(shell.fakeCore->starts().isEmpty()) << "the core runs only for a signed-in user";
        auto *google = shell.find<QPushButton>(QStringLiteral("googleSignIn"));
        ASSERT_TRUE(google);
        QTest::mouseClick(google, Qt::LeftButton);
    }
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::setup; }));
    EXPECT_EQ(shell.auth->phase(), AuthManager::Phase::SignedIn);

    const AppState &app = *shell.app;
    ASSERT_TRUE(test::eventually(
        [&] {
            return app.conn().connection == AppState::Conn::connected && app.conn().pollTask.has_value()
                   && shell.fakeCore->requestLines().contains(QStringLiteral("GET /state"));
        }))
        << "the setup screen did not bring the core up";
    EXPECT_EQ(shell.fakeCore->starts().size(), 1);
    // The ready sequence loads the chat history before the poll begins.
    EXPECT_EQ(shell.fakeCore->requestLines().first(), QStringLiteral("GET /chat/history"));
}

// Keeps the fallback provider and its default model, types the key and presses "Launch Quorvanta".
void launchWithDefaultProvider(ShellHarness &shell)
{
    auto *provider = shell.find<QComboBox>(QStringLiteral("setupProvider"));
    auto *model = shell.find<QComboBox>(QStringLiteral("setupModel"));
    auto *key = shell.find<QLineEdit>(QStringLiteral("setupKey"));
    auto *launch = shell.find<QPushButton>(QStringLiteral("setupLaunch"));
    ASSERT_TRUE(provider && model && key && launch);
    EXPECT_EQ(provider->currentData().toString(), kProvider);
    EXPECT_EQ(model->currentText(), kModel);
    if (key->text().isEmpty())
        QTest::keyClicks(key, kTypedKey);
    ASSERT_TRUE(launch->isEnabled());
    QTest::mouseClick(launch, Qt::LeftButton);
}

QMap<QString, QString> envOf(const ShellHarness &shell)
{
    return EnvFile::inDataDir(QDir(shell.fakeCore->dataDir())).read();
}

// One first run over the real core: how the user arrives and whether the core holds a research profile.
struct FirstRun
{
    const char *name;
    bool signedIn;
    bool coreHasProfile;
    const char *shot; // nullptr: no picture
};

void runFirstRun(const FirstRun &row)
{
    ShellHarness shell(/*setupDone=*/false, row.signedIn, ShellHarness::Core::fake);
    ASSERT_TRUE(shell.server.started());
    ASSERT_TRUE(shell.fakeCore->isValid());
    if (!row.coreHasProfile)
        scriptReplies(*shell.fakeCore, {{"GET /profile", jsonReply({{"ok", true}, {"profile", QJsonValue()}})}});
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    ASSERT_NO_FATAL_FAILURE(bootToSetup(shell, row.signedIn));

    ASSERT_NO_FATAL_FAILURE(launchWithDefaultProvider(shell));
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::root; }));
    EXPECT_TRUE(window.findChild<RootView *>());
    EXPECT_FALSE(shell.app->shell().needsSetup);
    EXPECT_EQ(shell.settings->value(QStringLiteral("quorvanta.setupVersion")).toString(), appVersion());
    EXPECT_FALSE(shell.app->conn().lastError.has_value());

    // .env, readable by its owner only, holds the settings; the keyring holds the key under the provider's
    // account; the running core was handed the same settings.
    EXPECT_EQ(envOf(shell), expectedLLMSettings());
    struct stat envStat = {};
    ASSERT_EQ(::stat(QFile::encodeName(shell.app->envFile().path()).constData(), &envStat), 0);
    EXPECT_EQ(envStat.st_mode & 0777, 0600u);
    EXPECT_EQ(shell.secrets->peek(QString::fromLatin1(KeychainVault::service), KeychainVault::llmAccount(kProvider)),
              kE2EKey.toUtf8());
    const QList<QJsonObject> handed = shell.fakeCore->requestsTo(kRuntimeConfig);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_TRUE(handed[0].value(QStringLiteral("authorized")).toBool());
    EXPECT_EQ(llmScopeOf(FakeCore::bodyOf(handed[0])), expectedLLMSettings());
    EXPECT_FALSE(FakeCore::bodyOf(handed[0]).contains(QStringLiteral("drop")));
    EXPECT_EQ(shell.fakeCore->starts().size(), 1) << "the root found the core running";

    // Set-up loads the profile once the gate has moved on.
    const AppState &app = *shell.app;
    ASSERT_TRUE(test::eventually(
        [&] {
            return row.coreHasProfile ? app.providers().financialProfile.has_value()
                                      : app.shell().showProfileOnboarding;
        }));
    EXPECT_EQ(app.shell().showProfileOnboarding, !row.coreHasProfile);
    EXPECT_EQ(app.providers().financialProfile.has_value(), row.coreHasProfile);
    if (row.shot)
        saveShot(window, QString::fromLatin1(row.shot));

    // Quit as the application does: the core is stopped before the event loop is told to end.
    const QList<QJsonObject> starts = shell.fakeCore->starts();
    ASSERT_EQ(starts.size(), 1);
    const auto pid = pid_t(starts.last().value(QStringLiteral("pid")).toInteger());
    ASSERT_TRUE(test::processRunning(pid));
    bool quit = false;
    bool coreGoneAtQuit = false;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&window, &MainWindow::quitRequested, &watcher, [&] {
        QCoro::Task<> stopping = shutDownThenQuit([&] {
            quit = true;
            coreGoneAtQuit = !test::processRunning(pid);
        });
        Q_UNUSED(stopping);
    });
    auto *quitAction = window.findChild<QAction *>(QStringLiteral("action.quit"));
    ASSERT_TRUE(quitAction);
    quitAction->trigger();
    ASSERT_TRUE(test::eventually([&] { return quit; }));
    EXPECT_TRUE(coreGoneAtQuit);
    EXPECT_TRUE(shell.fakeCore->requestLines().contains(QStringLiteral("POST /shutdown")));
    EXPECT_FALSE(shell.app->supervisor().loopAlive());
    EXPECT_EQ(shell.app->conn().connection, AppState::Conn::disconnected);
    EXPECT_FALSE(shell.app->client().has_value());
}

} // namespace

// The whole first run over the real core, from the sign-in (or a restored session) to the root, then Quit. The
// research-profile questionnaire is asked for exactly when the core holds no profile.
TEST(ShellEndToEnd, FirstRunThroughTheRealSetupAndCoreReachesTheRootAndQuitStopsTheCore)
{
    const FirstRun rows[] = {
        {"Google sign-in, core without a profile", false, false, "shell-e2e-root.png"},
        {"restored session, core with a profile", true, true, nullptr},
    };
    for (const FirstRun &row : rows) {
        SCOPED_TRACE(row.name);
        runFirstRun(row);
    }
}

// The settings are saved for the next start even when the running core will not take them: set-up ends, and
// the message says the core kept its current model — on the setup screen, then on the root's banner.
TEST(ShellEndToEnd, CoreThatRefusesTheSettingsStillEndsSetupAndSaysSo)
{
    ShellHarness shell(/*setupDone=*/false, /*signedIn=*/true, ShellHarness::Core::fake);
    ASSERT_TRUE(shell.fakeCore->isValid());
    scriptReplies(*shell.fakeCore,
                  {{"POST /runtime/config", jsonReply({{"ok", false}, {"error", "llm scope is locked"}})}});
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    ASSERT_NO_FATAL_FAILURE(bootToSetup(shell, /*signedIn=*/true));
    ErrorProbe probe(*shell.app, window);

    ASSERT_NO_FATAL_FAILURE(launchWithDefaultProvider(shell));
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::root; }));
    EXPECT_EQ(shell.fakeCore->requestsTo(kRuntimeConfig).size(), 1);
    EXPECT_EQ(shell.settings->value(QStringLiteral("quorvanta.setupVersion")).toString(), appVersion());
    EXPECT_EQ(envOf(shell), expectedLLMSettings());
    EXPECT_TRUE(logged(*shell.app, QStringLiteral("error runtime.hydrate.failed")));

    // A 200 reply whose "ok" is false is the core's refusal of the settings.
    const QString message = QStringLiteral("Saved for the next start, but the running core kept its current model: "
                                           "control API returned HTTP 200: llm scope is locked");
    const auto sighting = probe.find(message);
    ASSERT_TRUE(sighting.has_value()) << "the refusal never reached the state's error";
    EXPECT_EQ(sighting->error, message);
    EXPECT_EQ(sighting->setupLabel, message) << "the text as it stands; the symbol is beside it";
    EXPECT_EQ(probe.rootBanners, QStringList{message}) << "the root did not carry the message on";
}

// A settings file that cannot be written keeps the setup screen as it was, with the reason under the card and
// nothing stored or handed to the core; once the file can be written, launching again finishes set-up.
TEST(ShellEndToEnd, UnwritableSettingsKeepTheSetupScreenUntilALaunchSucceeds)
{
    ShellHarness shell(/*setupDone=*/false, /*signedIn=*/true, ShellHarness::Core::fake);
    ASSERT_TRUE(shell.fakeCore->isValid());
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(50));
    ASSERT_NO_FATAL_FAILURE(bootToSetup(shell, /*signedIn=*/true));
    const QDir data(shell.fakeCore->dataDir());
    ASSERT_TRUE(data.mkpath(QStringLiteral(".env"))) << "a folder where the file should be";
    ErrorProbe probe(*shell.app, window);
    QWidget *setupScreen = window.gateWidget();

    const QString prefix = QStringLiteral("Could not update LLM settings: ");
    ASSERT_NO_FATAL_FAILURE(launchWithDefaultProvider(shell));
    ASSERT_TRUE(test::eventually([&] { return probe.find(prefix).has_value(); }));
    const auto sighting = probe.find(prefix);
    EXPECT_EQ(sighting->setupLabel, sighting->error);
    EXPECT_EQ(window.gate(), Gate::setup);
    EXPECT_EQ(window.gateWidget(), setupScreen) << "the setup screen was replaced";
    EXPECT_TRUE(shell.app->shell().needsSetup);
    EXPECT_FALSE(shell.settings->contains(QStringLiteral("quorvanta.setupVersion")));
    EXPECT_TRUE(shell.fakeCore->requestsTo(kRuntimeConfig).isEmpty());
    EXPECT_TRUE(logged(*shell.app, QStringLiteral("error llm.save.failed")));
    EXPECT_EQ(shell.find<QLineEdit>(QStringLiteral("setupKey"))->text(), kTypedKey);
    EXPECT_TRUE(shell.find<QPushButton>(QStringLiteral("setupLaunch"))->isEnabled());

    ASSERT_TRUE(QDir(data.filePath(QStringLiteral(".env"))).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(launchWithDefaultProvider(shell));
    ASSERT_TRUE(test::eventually([&] { return window.gate() == Gate::root; }));
    EXPECT_EQ(shell.settings->value(QStringLiteral("quorvanta.setupVersion")).toString(), appVersion());
    EXPECT_EQ(envOf(shell), expectedLLMSettings());
    EXPECT_EQ(shell.fakeCore->requestsTo(kRuntimeConfig).size(), 1);
}

} // namespace quorvanta::testing
