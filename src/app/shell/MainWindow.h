#pragma once

#include "app/kit/SplashView.h"
#include "app/shell/RootView.h"
#include "app/shell/SetupView.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

class QAction;

namespace quorvanta {

class AppState;
class SettingsStore;
class AuthManager;
class Clock;
class UrlOpener;

// The main window: the splash over the gated content (sign-in, first-run setup or the root navigation) and
// the application's menu commands. The gated content is built under the splash once the splash's first frame
// has been painted and the stored session has been read, so the first frame waits for neither and the screen
// built is the one the session asks for. It is rebuilt whenever the interface zoom changes; the splash is not.
// Setup and the root navigation start the core when they come on screen.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    enum class Gate { signIn, setup, root };
    Q_ENUM(Gate)

    static constexpr QSize defaultWindowSize{1320, 840};
    static constexpr QSize minimumWindowSize{1040, 680};
    // The window's minimum and the size it opens at, for `room`, the room its content has on the screen (the
    // available area less the window's frame; empty when unknown): the default size where it fits, else all the
    // room there is. The minimum holds wherever the room has space for it and yields to a smaller room, so the
    // whole window, its status line included, can always be on the screen.
    static QSize minimumSizeIn(QSize room);
    static QSize openingSizeIn(QSize room);

    struct Options
    {
        const Clock *clock = nullptr; // none: the system clock
        SplashView::Timing splash;
        QUrl site;                    // the maker's web site for the sign-in screen's links
        UrlOpener *opener = nullptr;
        SetupView::Launch setupLaunch; // empty: AppState::completeSetup
        RootView::PageFactory pages;   // empty: each page's scaffold
        RootView::Extras extras;       // the voice button and panel, the profile onboarding sheet
        std::function<void()> startCore; // empty: AppState::startCore
        std::function<void()> signOutDrain; // empty: AppState::signOutDrain
    };

    MainWindow(AppState &app, AuthManager &auth, SettingsStore &defaults, Options options, QWidget *parent = nullptr);

    Gate gate() const { return m_gate; }
    // None until the splash's first frame has been painted and the session has been read.
    QWidget *gateWidget() const { return m_gateWidget; }
    SplashView *splash() const { return m_splash; }
    bool booted() const { return m_booted; }
    bool authReady() const { return m_authReady; }
    // How many times the gated content has been built (each zoom change builds it anew).
    int gateBuilds() const { return m_gateBuilds; }

    // The refresh item's title for the page shown.
    static QString refreshTitle(NavItem selection);

    // Takes the window off screen for quitting, together with any sheet open over it.
    void hideForQuit();

Q_SIGNALS:
    // The user closed the window.
    void closeRequested();
    // The Quit command.
    void quitRequested();
    void gateChanged();
    void bootedChanged();
    // The splash's first frame has reached the screen: work kept off the start-up path may run. Comes before
    // the gated content is built.
    void firstFramePainted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Quit's key in a modal sheet, which blocks the window's own shortcuts; the splash's first paint.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sizes the window for the room its screen offers (see openingSizeIn).
    void fitToScreen();
    // Once the window is on screen, with the frame the window manager gave it: the window as it opened, frame
    // and all, is brought inside the screen's available area (a window manager may place a window that does not
    // fit with its bottom off the screen). A size given to the window since it was made is kept.
    void keepOnScreen();
    void buildMenus();
    void syncMenus();
    Gate wantedGate() const;
    void buildGate();
    // Where the keyboard starts on a gate's screen.
    static QWidget *firstControlOf(QWidget *gate);
    void buildGateWhenDue();
    // What waits for the first frame: the rest of the fonts, the desktop's appearance, firstFramePainted() and
    // the gated content; once.
    void afterFirstFrame();
    void followGate();
    void restoreSession();
    QCoro::Task<> restoreNow();
    void finishSplash();
    void phaseChanged();

    AppState &m_app;
    AuthManager &m_auth;
    SettingsStore &m_defaults;
    Options m_options;
    QWidget *m_gateHost;
    QPointer<QWidget> m_gateWidget;
    QPointer<SplashView> m_splash;
    Gate m_gate = Gate::signIn;
    bool m_booted = false;
    bool m_authReady = false;
    bool m_restoreQueued = false;
    bool m_shownOnce = false;
    bool m_firstFrameSeen = false;
    bool m_firstFramePainted = false;
    int m_gateBuilds = 0;
    QSize m_openedAt; // the size fitToScreen gave the window

    QAction *m_quit = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_zoomIn = nullptr;
    QAction *m_zoomOut = nullptr;
    QAction *m_actualSize = nullptr;
    QAction *m_checkUpdates = nullptr;
};

} // namespace quorvanta
