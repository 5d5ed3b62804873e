// The process entry: the Qt application loop with the application object, one per data folder (a second launch
// hands itself to the running one), and the handling of the termination signals, which quit through the same path
// as the Quit command.

#include "app/kit/ShareDir.h"
#include "app/shell/Launch.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuorvantaApp.h"
#include "core/AppEventLog.h"
#include "core/CoreLocations.h"
#include "state/AppState.h"
#include "app/wiring/PageWiring.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QMetaEnum>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// For the start-up benchmark: once the splash has gone, prints the wall-clock time at which the screen the user
// can act on (sign-in, setup, or the root with its page) has been painted, and which one it is, then quits.
class UsableScreenProbe final : public QObject
{
public:
    UsableScreenProbe(quorvanta::MainWindow &window, QObject *parent) : QObject(parent), m_window(window)
    {
        connect(&window, &quorvanta::MainWindow::bootedChanged, this, &UsableScreenProbe::arm);
        // The first frame (the splash) is watched from the start.
        qApp->installEventFilter(this);
        arm();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_firstFrame && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_firstFrame = true;
            QTimer::singleShot(0, this, [] {
                std::printf("first-frame-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stdout);
            });
        }
        if (!m_reported && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget *gate = m_window.gateWidget();
            auto *widget = static_cast<QWidget *>(watched);
            if (gate && (widget == gate || gate->isAncestorOf(widget))) {
                m_reported = true;
                // Reported on the next turn of the loop, once this paint has reached the screen.
                QTimer::singleShot(0, this, [this] {
                    const char *gate = QMetaEnum::fromType<quorvanta::MainWindow::Gate>().valueToKey(
                        static_cast<int>(m_window.gate()));
                    std::printf("usable-screen-epoch-ms %lld %s\n",
                                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), gate);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void arm()
    {
        if (m_armed || !m_window.booted())
            return;
        m_armed = true;
        if (QWidget *gate = m_window.gateWidget())
            gate->update();
    }

    quorvanta::MainWindow &m_window;
    bool m_armed = false;
    bool m_reported = false;
    bool m_firstFrame = false;
};

// For the idle benchmark: once the splash has gone, visits every page in turn through the menu actions that
// show them (Ctrl+1 and on, then Settings), a few seconds each, then stays on the last and prints the
// wall-clock time it got there, the number of pages and the screen shown. The application then runs on as it
// would for a user who left it.
class PageVisitProbe final : public QObject
{
public:
    PageVisitProbe(quorvanta::MainWindow &window, QObject *parent) : QObject(parent), m_window(window)
    {
        connect(&window, &quorvanta::MainWindow::bootedChanged, this, &PageVisitProbe::start);
        start();
    }

private:
    void start()
    {
        if (m_started || !m_window.booted())
            return;
        m_started = true;
        for (QAction *action : m_window.findChildren<QAction *>()) {
            if (action->objectName().startsWith(QStringLiteral("action.nav.")))
                m_pages << action;
        }
        for (QAction *action : m_window.findChildren<QAction *>()) {
            if (action->objectName() == QStringLiteral("action.settings"))
                m_pages << action;
        }
        QTimer::singleShot(kDwell, this, &PageVisitProbe::next);
    }

    void next()
    {
        if (m_next < m_pages.size()) {
            m_pages.at(m_next++)->trigger();
            QTimer::singleShot(kDwell, this, &PageVisitProbe::next);
            return;
        }
        const char *gate = QMetaEnum::fromType<quorvanta::MainWindow::Gate>().valueToKey(static_cast<int>(m_window.gate()));
        std::printf("pages-visited-epoch-ms %lld %lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                    static_cast<long long>(m_pages.size()), gate);
        std::fflush(stdout);
    }

    static constexpr int kDwell = 4000;
    quorvanta::MainWindow &m_window;
    QList<QAction *> m_pages;
    qsizetype m_next = 0;
    bool m_started = false;
};

// The termination signals quit the application through the same path as the Quit command.
void quitOnTerminationSignals(quorvanta::QuorvantaApp &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        app.requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

quorvanta::Launch::Application makeApplication()
{
    auto app = std::make_unique<quorvanta::QuorvantaApp>(quorvanta::wirePages);
    quorvanta::QuorvantaApp *running = app.get();
    // Window managers that do not read the entry take the icon from the windows themselves. The icon theme's
    // lookup waits until the first frame has been painted.
    QObject::connect(
        &running->window(), &quorvanta::MainWindow::firstFramePainted, running,
        [] {
            QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(QUORVANTA_DESKTOP_ID),
                                                         QIcon(quorvanta::ShareDir::file(QStringLiteral("logo.svg")))));
        },
        Qt::SingleShotConnection);
    quitOnTerminationSignals(*running);
    if (QCoreApplication::arguments().contains(QStringLiteral("--startup-probe")))
        new UsableScreenProbe(running->window(), running);
    if (QCoreApplication::arguments().contains(QStringLiteral("--idle-probe")))
        new PageVisitProbe(running->window(), running);
    running->show();
    return {std::move(app),
            [running] {
                running->state().eventLog().log(quorvanta::AppLogCategory::action, QStringLiteral("app.activated"),
                                                QStringLiteral("by a second launch"));
                running->openWindow();
            },
            [running] { return running->quitting(); }};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvanta"));
    QApplication::setApplicationName(QStringLiteral("Quorvanta"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANTA_VERSION));
    // The installed desktop entry (and so the icon) of every window and the tray item.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVANTA_DESKTOP_ID));

    // One application, and so one core, per data folder: a second launch hands itself to the running one, which
    // shows its window, and ends.
    quorvanta::Launch launch(quorvanta::ApplicationBusName{QStringLiteral(QUORVANTA_DESKTOP_ID)}, quorvanta::dataDir(),
                             makeApplication);
    QObject::connect(&launch, &quorvanta::Launch::ended, &application,
                     [](int status) { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    launch.start();
    return QApplication::exec();
}
