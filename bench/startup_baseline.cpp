// The start-up benchmark's reference: a bare Qt Widgets window of the application's default size, built with
// the same compiler, flags and Qt as the application. Prints the wall-clock time at which its content has been
// painted, in the same form as the application's --startup-probe (its first frame is its usable screen), then
// quits.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

class PaintProbe final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_reported && event->type() == QEvent::Paint) {
            m_reported = true;
            QTimer::singleShot(0, this, [] {
                const long long now = QDateTime::currentMSecsSinceEpoch();
                std::printf("first-frame-epoch-ms %lld\nusable-screen-epoch-ms %lld bare\n", now, now);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvanta"));
    QApplication::setApplicationName(QStringLiteral("QuorvantaBaseline"));
    QMainWindow window;
    auto *label = new QLabel(QStringLiteral("Sign in to continue"), &window);
    window.setCentralWidget(label);
    window.resize(1320, 840);
    PaintProbe probe;
    label->installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}
