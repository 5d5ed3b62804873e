#pragma once

#include "app/shell/MainWindow.h"
#include "core/SettingsStore.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QSystemTrayIcon;

namespace quorvanta {

class AppState;
class AuthManager;
class KeyringSessionVault;
class TrayPanel;
class UrlOpener;

// The application object: one AppState and one AuthManager for the whole process, the main window and the
// tray panel. Quitting waits for the state's bounded shutdown of the core before the event loop ends.
class QuorvantaApp final : public QObject
{
    Q_OBJECT
public:
    // Environment variable naming a demo account server (http on loopback) for this run only.
    static constexpr auto demoAccountServerVariable = "QUORVANTA_DEMO_ACCOUNT_SERVER";

    // Fills the main window's options with the pages and the views the root hosts (empty: each page's scaffold).
    using Wiring = std::function<void(AppState &, AuthManager &, MainWindow::Options &)>;

    explicit QuorvantaApp(Wiring wiring = {}, QObject *parent = nullptr);
    ~QuorvantaApp() override;

    MainWindow &window() const { return *m_window; }
    AppState &state() const { return *m_app; }
    AuthManager &auth() const { return *m_auth; }

    void show();
    // Brings the window to the front, from the tray or minimized; nothing once quitting.
    void openWindow();
    // Ends the application once the core has been stopped; repeated calls do nothing more.
    void requestQuit();
    bool quitting() const { return m_quitting; }

private:
    void setUpTray();

    // The user defaults: the one owner of the settings file in the process.
    SettingsStore m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<UrlOpener> m_opener;
    std::unique_ptr<AppState> m_app;
    std::shared_ptr<KeyringSessionVault> m_sessionVault; // shared with the account session and its keyring calls
    std::unique_ptr<AuthManager> m_auth;
    std::unique_ptr<MainWindow> m_window;
    QPointer<QSystemTrayIcon> m_tray;
    QPointer<TrayPanel> m_panel;
    bool m_quitting = false;
};

} // namespace quorvanta
