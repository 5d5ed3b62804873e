// The one main of every test binary: a Qt application object (offscreen for widget suites) and GoogleTest.
#include <gmock/gmock.h>

#include <QEventLoop>
#include <QString>
#include <QTimer>

#ifdef QUORVANTA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

QtMessageHandler s_defaultHandler = nullptr;

// The offscreen platform notes, at every change of a window's size limits, that it has no window system to pass
// them to: thousands of lines a run that would bury a failing test's report.
void dropPlatformNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    s_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    s_defaultHandler = qInstallMessageHandler(&dropPlatformNotes);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
#ifdef QUORVANTA_TEST_WIDGETS
    // A focused field's caret stays drawn: a blinking one would make a picture of the field depend on the moment
    // it is taken (a loaded machine takes it after the caret went dark).
    QApplication::setCursorFlashTime(0);
#endif
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left in flight (a request the stopped fake core drops, a deferred delete) ends here, on a
    // loaded machine too, so the leak check at exit reports only what never ends. An event loop of its own waits
    // for that work without using the processor and takes each event as it comes (deferred deletes included):
    // processEvents with a time limit returns as soon as nothing is pending, so a loop of those would spin.
    QEventLoop grace;
    QTimer::singleShot(1000, &grace, &QEventLoop::quit);
    grace.exec();
    return result;
}
