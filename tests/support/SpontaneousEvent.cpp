#include <QCoreApplication>
#include <QEvent>

// Sends `event` to `receiver` as one from the window system (see WheelTurn.h). QCoreApplication declares this
// function its friend; the widgets module keeps its own definition to itself.
bool qt_sendSpontaneousEvent(QObject *receiver, QEvent *event);

bool qt_sendSpontaneousEvent(QObject *receiver, QEvent *event)
{
    return QCoreApplication::sendSpontaneousEvent(receiver, event);
}
