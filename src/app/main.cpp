// The process entry: the Qt application loop and the launch on the data folder, which runs the application made
// here (one per data folder: a second launch hands itself to the running one), and the handling of the termination
// signals, which quit through the same path as the Quit command.

#include "app/kit/ShareDir.h"
#include "app/BenchProbes.h"
#include "app/shell/Launch.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuorvantaApp.h"
#include "core/AppEventLog.h"
#include "core/CoreLocations.h"
#include "state/AppState.h"
#include "app/wiring/PageWiring.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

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
        new quorvanta::UsableScreenProbe(running->window(), running);
    if (QCoreApplication::arguments().contains(QStringLiteral("--idle-probe")))
        new quorvanta::PageVisitProbe(running->window(), running);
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
