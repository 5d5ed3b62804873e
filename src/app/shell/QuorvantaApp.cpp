#include "app/shell/QuorvantaApp.h"

#include "accounts/AuthEvent.h"
#include "accounts/AuthManager.h"
#include "accounts/ConnectionsStore.h"
#include "accounts/DeploymentSettings.h"
#include "accounts/KeyringThread.h"
#include "app/kit/AppFonts.h"
#include "app/kit/AppUpdateController.h"
#include "app/kit/Icons.h"
#include "app/kit/SessionBusAside.h"
#include "app/kit/ShareDir.h"
#include "app/kit/Theme.h"
#include "app/shell/KeyringSessionVault.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Termination.h"
#include "app/shell/TrayPanel.h"
#include "core/CoreLocations.h"
#include "core/KeychainVault.h"
#include "platform/Clock.h"
#include "platform/LibsecretSecretStore.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QThreadPool>

namespace quorvanta {

namespace {

// The shipped deployment values, the user's overrides on top, and for a demo run the loopback account server
// named in the environment (it also plays Google's authorization page).
DeploymentSettings deploymentSettings(const SettingsStore &settings)
{
    DeploymentSettings deployment = DeploymentSettings::load(ShareDir::file(QStringLiteral("deployment.ini")), settings);
    const QString demo = qEnvironmentVariable(QuorvantaApp::demoAccountServerVariable);
    if (!demo.isEmpty()) {
        const auto url = DeploymentSettings::checkServerUrl(demo);
        if (url && url->scheme() == QLatin1String("http")) {
            deployment.accountServer = *url;
            deployment.googleAuthorization = *url;
            deployment.googleClientId = QStringLiteral("quorvanta-demo");
        } else {
            qWarning("quorvanta: %s must be a loopback http URL; ignored", QuorvantaApp::demoAccountServerVariable);
        }
    }
    return deployment;
}

// The maker's web site for the sign-in screen's footer links, when the deployment names one.
QUrl siteURL()
{
    const QSettings ini(ShareDir::file(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    const QUrl url(ini.value(QStringLiteral("site/baseUrl")).toString(), QUrl::StrictMode);
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty() ? url : QUrl();
}

} // namespace

QuorvantaApp::QuorvantaApp(Wiring wiring, QObject *parent)
    : QObject(parent), m_settings(QStringLiteral("Quorvanta"), QStringLiteral("Quorvanta")),
      m_network(std::make_unique<QNetworkAccessManager>()), m_opener(std::make_unique<DesktopUrlOpener>())
{
    UiScale::load(m_settings); // before any view measures itself, from the file as read once
    // Qt's raster engine (6.4) spreads each large fill of a paint, on whatever thread it paints, over the global
    // thread pool and waits for it: a button's shape, the chart's grid lines, area and line. The pool lets a thread
    // go once it has been idle for its expiry time (30 s; at once where a timed wait returns early), so a paint
    // after a pause started new threads and waited for each to start. The pool keeps its threads instead, at most
    // one per core the process may run on, started by the first paints and never again. Nothing of ours runs on
    // that pool: a paint would wait behind it (blocking work has threads of its own, `newOneThreadPool`).
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    (void)connectSessionBusAside();
    AppState::Dependencies deps;
    deps.defaults = &m_settings;
    // The keyring's first answer takes a key exchange with its service: it runs on a worker while the fonts are
    // registered, for the items the start-up reads (the broker credentials' presence, the session).
    auto secrets = std::make_shared<LibsecretSecretStore>();
    secrets->prefetch(QString::fromLatin1(KeychainVault::service),
                      {KeychainVault::kiteAccount(QStringLiteral("api_key")), QLatin1String(AuthManager::sessionAccount)});
    (void)AppFonts::firstFrameFontsRegistered(); // the rest once the first frame is painted
    deps.secrets = std::move(secrets);
    deps.dataDir = dataDir();
    deps.clock = &Clock::system();
    deps.network = m_network.get();
    // The broker connections' keyring reads wait for the first frame (below): the splash is painted while the
    // keyring is still answering the prefetch.
    deps.connectionsLater = true;
    m_app = std::make_unique<AppState>(std::move(deps));
    for (const QString &problem : dataDirProblems())
        m_app->eventLog().log(AppLogCategory::error, QStringLiteral("data.legacy.failed"), problem);

    m_sessionVault = std::make_shared<KeyringSessionVault>(m_app->sharedVault());
    AuthManager::Services services;
    services.vault = m_sessionVault;
    services.keyringThread = m_app->sharedKeyringThread();
    services.settings = &m_settings;
    services.network = m_network.get();
    services.urlOpener = m_opener.get();
    services.clock = &Clock::system();
    services.deployment = deploymentSettings(m_settings);
    AppState *state = m_app.get();
    services.log = [state](const AuthEvent &event) {
        const AppLogCategory category =
            event.category == AuthEvent::Category::Error ? AppLogCategory::error : AppLogCategory::auth;
        state->eventLog().log(category, event.name, event.detail);
    };
    m_auth = std::make_unique<AuthManager>(std::move(services));

    AppUpdateController::shared().markUnavailable();

    MainWindow::Options options;
    options.site = siteURL();
    options.opener = m_opener.get();
    if (wiring)
        wiring(*m_app, *m_auth, options);
    m_window = std::make_unique<MainWindow>(*m_app, *m_auth, m_settings, std::move(options));
    connect(m_window.get(), &MainWindow::quitRequested, this, &QuorvantaApp::requestQuit);
    connect(m_window.get(), &MainWindow::closeRequested, this, [this] {
        // With a tray the application lives on behind its icon; without one, closing the window quits.
        if (!m_tray || !m_tray->isVisible())
            requestQuit();
    });

    qApp->setQuitOnLastWindowClosed(false);
    // After the first frame, before the gated content is built: the stored connections, then the tray (its
    // status panel reads the state, and the tray's check asks the session bus).
    connect(m_window.get(), &MainWindow::firstFramePainted, this, [this] {
        auto reloading = m_app->connections().reloadInBackground();
        Q_UNUSED(reloading);
        setUpTray();
    }, Qt::SingleShotConnection);
}

QuorvantaApp::~QuorvantaApp()
{
    delete m_panel.data();
    delete m_tray.data();
    m_window.reset();
    m_auth.reset();
    m_sessionVault.reset();
    m_app.reset();
}

void QuorvantaApp::show()
{
    m_window->show();
}

void QuorvantaApp::openWindow()
{
    if (m_quitting)
        return;
    // A minimized window comes back as it was, maximized or not.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QuorvantaApp::setUpTray()
{
    m_panel = new TrayPanel(*m_app, TrayPanel::Actions{[this] {
                                                           m_panel->hide();
                                                           openWindow();
                                                       },
                                                       [this] { requestQuit(); }});
    m_panel->setWindowFlag(Qt::Popup);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(Icons::get(QStringLiteral("shield.fill"), Theme::color(ThemeColor::inkSecondary)), this);
    m_tray->setToolTip(QStringLiteral("Quorvanta status"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
            return;
        if (m_panel->isVisible()) {
            m_panel->hide();
            return;
        }
        m_panel->rebuild(); // a hidden panel let the changes wait: it is sized with its rows up to date
        m_panel->adjustSize();
        QRect anchor = m_tray->geometry();
        if (!anchor.isValid())
            anchor = QRect(QCursor::pos(), QSize(1, 1));
        QPoint at(anchor.center().x() - m_panel->width() / 2, anchor.bottom() + 4);
        if (const QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
            const QRect area = screen->availableGeometry();
            if (at.y() + m_panel->height() > area.bottom())
                at.setY(anchor.top() - m_panel->height() - 4);
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_panel->width())));
        }
        m_panel->move(at);
        m_panel->show();
    });
    m_tray->show();
}

void QuorvantaApp::requestQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    if (m_panel)
        m_panel->hide();
    if (m_tray)
        m_tray->hide();
    m_window->hideForQuit();
    // The loop keeps running until the core has stopped (the state bounds the wait), then ends.
    QCoro::Task<> stopping = shutDownThenQuit([] { QCoreApplication::quit(); });
    Q_UNUSED(stopping);
}

} // namespace quorvanta

#include "moc_QuorvantaApp.cpp"
