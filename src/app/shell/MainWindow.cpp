#include "app/shell/MainWindow.h"

#include "accounts/AuthManager.h"
#include "app/kit/AppFonts.h"
#include "app/kit/AppStyle.h"
#include "app/kit/AppUpdateController.h"
#include "app/kit/Appearance.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/PageShell.h"
#include "app/kit/SheetSize.h"
#include "app/kit/Theme.h"
#include "app/shell/SignInView.h"
#include "platform/Clock.h"
#include "state/AppState.h"
#include "state/ZoomSteps.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvanta {

namespace {

// Keeps a control in view while the screen made around it settles: each new layout of a page that scrolls under it
// (its content growing, its view shrinking) scrolls it back into view, until the focus leaves it or the user types,
// clicks or scrolls.
class InViewWhileSettling final : public QObject
{
public:
    explicit InViewWhileSettling(QWidget *control) : QObject(control), m_control(control)
    {
        for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
                area->viewport()->installEventFilter(this);
                if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget())
                    scroll->widget()->installEventFilter(this);
            }
            if (up->isWindow())
                break;
        }
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now != m_control && now != FocusPlace::holder())
                deleteLater();
        });
        revealSoon();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            deleteLater();
            break;
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isAncestorOf(m_control))
                revealSoon();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void revealSoon()
    {
        if (std::exchange(m_due, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_due = false;
            QWidget *focus = m_control->window()->focusWidget();
            if (focus == m_control || (focus && focus == FocusPlace::holder()))
                PageShell::reveal(m_control);
        });
    }

    QWidget *m_control;
    bool m_due = false;
};

void keepInView(QWidget *control)
{
    new InViewWhileSettling(control);
}

} // namespace

MainWindow::MainWindow(AppState &app, AuthManager &auth, SettingsStore &defaults, Options options, QWidget *parent)
    : QMainWindow(parent), m_app(app), m_auth(auth), m_defaults(defaults), m_options(std::move(options))
{
    setObjectName(QStringLiteral("mainWindow"));
    // Every standard control, here and in the pages, takes the theme's colours and the app's text face.
    // Only the first frame's faces for now: the others are registered right after it (buildGate and the first
    // frame's handler below), before anything else is built.
    AppStyle::install(AppStyle::Fonts::firstFrame);
    setWindowTitle(QStringLiteral("Quorvanta"));
    fitToScreen();

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("windowContent"));
    auto *layers = new QStackedLayout(content);
    layers->setStackingMode(QStackedLayout::StackAll);
    m_gateHost = new QWidget(content);
    m_gateHost->setObjectName(QStringLiteral("gatedContent"));
    Theme::tint(m_gateHost);
    auto *hostLayout = new QVBoxLayout(m_gateHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(m_gateHost);

    const Clock &clock = m_options.clock ? *m_options.clock : Clock::system();
    m_splash = new SplashView(clock, m_options.splash, content);
    m_splash->setMotionOK(Appearance::instance().motionOK());
    layers->addWidget(m_splash);
    layers->setCurrentWidget(m_splash);
    connect(m_splash, &SplashView::finished, this, &MainWindow::finishSplash);
    setCentralWidget(content);

    buildMenus();

    connect(&m_auth, &AuthManager::phaseChanged, this, &MainWindow::phaseChanged);
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::needsSetup: followGate(); break;
        case AppState::Field::uiZoom:
            // The whole gated layer is made anew at the new scale, and the restore runs again with it; the standard
            // controls' text grows with it.
            AppStyle::apply();
            if (m_gateWidget)
                buildGate();
            restoreSession();
            syncMenus();
            break;
        case AppState::Field::selection: syncMenus(); break;
        default: break;
        }
    });
    connect(&AppUpdateController::shared(), &AppUpdateController::canCheckForUpdatesChanged, this,
            &MainWindow::syncMenus);
}

QSize MainWindow::minimumSizeIn(QSize room)
{
    return room.isEmpty() ? minimumWindowSize : minimumWindowSize.boundedTo(room);
}

QSize MainWindow::openingSizeIn(QSize room)
{
    return room.isEmpty() ? defaultWindowSize : defaultWindowSize.boundedTo(room);
}

void MainWindow::fitToScreen()
{
    // Its frame fits the screen whole.
    const QSize room = SheetSize::screenRoom(this);
    setMinimumSize(minimumSizeIn(room));
    resize(openingSizeIn(room));
    m_openedAt = size();
}

void MainWindow::keepOnScreen()
{
    if (!isVisible() || size() != m_openedAt)
        return;
    fitToScreen(); // now less the frame
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (area.contains(frame))
        return;
    move(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
         std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
}

QString MainWindow::refreshTitle(NavItem selection)
{
    return selection == NavItem::news ? QStringLiteral("Update Wire") : QStringLiteral("Refresh Now");
}

void MainWindow::buildMenus()
{
    auto action = [](QMenu *menu, const QString &name, const QString &text, const QKeySequence &key) {
        auto *a = menu->addAction(text);
        a->setObjectName(QStringLiteral("action.") + name);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
        return a;
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    m_refresh = action(file, QStringLiteral("refresh"), refreshTitle(m_app.shell().selection),
                       QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_refresh, &QAction::triggered, this, [this] {
        if (m_app.shell().selection == NavItem::news) {
            QCoro::Task<> task = m_app.refreshNews(m_app.news().activeNewsMarket, false);
            Q_UNUSED(task);
        } else {
            QCoro::Task<> task = m_app.refresh();
            Q_UNUSED(task);
        }
    });
    QAction *settings = action(file, QStringLiteral("settings"), QStringLiteral("Settings\u2026"),
                               QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { m_app.setSelection(NavItem::settings); });
    file->addSeparator();
    m_quit = action(file, QStringLiteral("quit"), QStringLiteral("Quit Quorvanta"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, &MainWindow::quitRequested);
    // A modal sheet blocks the window's shortcuts; Quit must still work from inside one.
    qApp->installEventFilter(this);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    m_zoomIn = action(view, QStringLiteral("zoomIn"), QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    m_zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(m_zoomIn, &QAction::triggered, this, [this] { m_app.zoomIn(); });
    m_zoomOut = action(view, QStringLiteral("zoomOut"), QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(m_zoomOut, &QAction::triggered, this, [this] { m_app.zoomOut(); });
    m_actualSize = action(view, QStringLiteral("actualSize"), QStringLiteral("Actual Size"),
                          QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(m_actualSize, &QAction::triggered, this, [this] { m_app.setUiZoom(1.0); });

    QMenu *navigate = menuBar()->addMenu(QStringLiteral("&Navigate"));
    int digit = 1;
    for (NavItem item : NavItems::all()) {
        QAction *a = action(navigate, QStringLiteral("nav.") + NavItems::rawValue(item), NavItems::title(item),
                            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit++)));
        a->setData(NavItems::rawValue(item));
        connect(a, &QAction::triggered, this, [this, item] { m_app.setSelection(item); });
    }
    navigate->addSeparator();
    QAction *palette = action(navigate, QStringLiteral("palette"), QStringLiteral("Command Palette\u2026"),
                              QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(palette, &QAction::triggered, this, [this] { m_app.setShowPalette(true); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    m_checkUpdates = action(help, QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates\u2026"),
                            QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(m_checkUpdates, &QAction::triggered, this, [] { (void)AppUpdateController::shared(); });
    syncMenus();
}

void MainWindow::syncMenus()
{
    const double z = m_app.shell().uiZoom;
    constexpr double tolerance = 0.0001;
    m_refresh->setText(refreshTitle(m_app.shell().selection));
    m_zoomIn->setEnabled(z + tolerance < ZoomSteps::zoomedIn(z));
    m_zoomOut->setEnabled(ZoomSteps::zoomedOut(z) < z - tolerance);
    m_actualSize->setEnabled(std::abs(z - 1.0) >= tolerance);
    m_checkUpdates->setEnabled(AppUpdateController::shared().canCheckForUpdates());
}

QWidget *MainWindow::firstControlOf(QWidget *gate)
{
    if (auto *signIn = qobject_cast<SignInView *>(gate))
        return signIn->firstControl();
    if (auto *setup = qobject_cast<SetupView *>(gate))
        return setup->firstControl();
    if (auto *root = qobject_cast<RootView *>(gate))
        return root->firstControl();
    return nullptr;
}

MainWindow::Gate MainWindow::wantedGate() const
{
    if (m_auth.phase() != AuthManager::Phase::SignedIn)
        return Gate::signIn;
    return m_app.shell().needsSetup ? Gate::setup : Gate::root;
}

void MainWindow::buildGate()
{
    QPointer<QWidget> old = m_gateWidget.data();
    const Gate before = m_gate;
    (void)AppFonts::fontsRegistered(); // every face, before any of the gated content is made
    m_gate = wantedGate();
    ++m_gateBuilds;
    QWidget *widget = nullptr;
    switch (m_gate) {
    case Gate::signIn: widget = new SignInView(m_auth, m_options.site, m_options.opener, m_gateHost); break;
    case Gate::setup: widget = new SetupView(m_app, m_options.opener, m_options.setupLaunch, m_gateHost); break;
    case Gate::root: widget = new RootView(m_app, m_defaults, m_options.pages, m_options.extras, m_gateHost); break;
    }
    m_gateWidget = widget;
    QWidget *focus = focusWidget();
    const bool sameScreen = old && m_gate == before && focus && old->isAncestorOf(focus);
    const QList<KeptPlace::Step> place = sameScreen ? KeptPlace::placeOf(focus, old) : QList<KeptPlace::Step>();
    if (old) {
        m_gateHost->layout()->removeWidget(old);
        if (!sameScreen)
            old->hide();
    }
    m_gateHost->layout()->addWidget(widget);
    widget->show();
    // The same screen made again (at a new zoom) keeps the focus on the same control, or its place while the control
    // is off; the screen left goes after that, so that Qt does not pass the focus along the Tab chain first. A new
    // screen takes the keyboard at its start: typed text never goes to a screen that is gone or to nowhere.
    if (QWidget *same = sameScreen ? KeptPlace::atPlace(widget, place) : nullptr) {
        FocusPlace::focus(same);
        keepInView(same);
    } else if (QWidget *first = firstControlOf(widget)) {
        first->setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
    if (m_gate != Gate::signIn) {
        // The core runs only for a signed-in user; a second start while it runs does nothing.
        QTimer::singleShot(0, widget, [this] {
            if (m_options.startCore) {
                m_options.startCore();
                return;
            }
            QCoro::Task<> start = m_app.startCore();
            Q_UNUSED(start);
        });
    }
    Q_EMIT gateChanged();
}

void MainWindow::buildGateWhenDue()
{
    if (!m_gateWidget && m_firstFramePainted && m_authReady)
        buildGate();
}

void MainWindow::afterFirstFrame()
{
    if (std::exchange(m_firstFramePainted, true))
        return;
    keepOnScreen();
    (void)AppFonts::fontsRegistered();
    Appearance::instance().listenToDesktop();
    Q_EMIT firstFramePainted();
    buildGateWhenDue();
}

void MainWindow::followGate()
{
    if (!m_gateWidget)
        buildGateWhenDue();
    else if (wantedGate() != m_gate)
        buildGate();
}

void MainWindow::phaseChanged()
{
    followGate();
    if (m_auth.phase() != AuthManager::Phase::SignedOut)
        return;
    // Whatever signed the user out (the sign-out action, a restore that found no session), the core stops. The
    // drain runs on; a core that does not stop keeps sign-in blocked with the state's message.
    if (m_options.signOutDrain) {
        m_options.signOutDrain();
        return;
    }
    QCoro::Task<bool> drain = m_app.signOutDrain();
    Q_UNUSED(drain);
}

void MainWindow::restoreSession()
{
    if (m_restoreQueued)
        return;
    m_restoreQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_restoreQueued = false;
        QCoro::Task<> restoring = restoreNow();
        Q_UNUSED(restoring);
    });
}

QCoro::Task<> MainWindow::restoreNow()
{
    // The splash stays (and keeps moving) while the keyring is read.
    QPointer<MainWindow> self(this);
    co_await m_auth.restore();
    if (!self)
        co_return;
    m_authReady = true;
    buildGateWhenDue();
    if (m_splash)
        m_splash->setReady(true);
}

void MainWindow::finishSplash()
{
    if (m_booted)
        return;
    m_booted = true;
    // A splash that finished unpainted (a window never exposed) still leaves the screen it covered.
    afterFirstFrame();
    if (m_splash) {
        m_splash->hide();
        m_splash->deleteLater();
    }
    Q_EMIT bootedChanged();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        restoreSession();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The splash's first paint (this filter sees the whole application's events): the gated content is built
    // on the next turn of the loop, once this paint has been flushed to the screen.
    if (event->type() == QEvent::Paint && watched == m_splash && !m_firstFrameSeen) {
        m_firstFrameSeen = true;
        QTimer::singleShot(0, this, &MainWindow::afterFirstFrame);
    }
    // Only a key the quit action could not take: pressed in a modal window (a sheet over this window or any
    // other modal dialog). Elsewhere the action's own shortcut answers, so a quit is never asked twice.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && m_quit && m_quit->isEnabled()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        if (window != this && window->isModal() && !m_quit->shortcut().isEmpty()
            && QKeySequence(key->keyCombination()) == m_quit->shortcut()) {
            m_quit->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::hideForQuit()
{
    // Sheets are windows of their own and stay on screen when their parent hides.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != this && top->isVisible() && top->isModal())
            top->hide();
    }
    hide();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT closeRequested();
}

} // namespace quorvanta

#include "moc_MainWindow.cpp"
