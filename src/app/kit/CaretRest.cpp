#include "app/kit/CaretRest.h"

#include <QApplication>
#include <QEvent>

namespace quorvanta {

CaretRest::CaretRest(QObject *parent, std::chrono::milliseconds blinkFor) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(blinkFor);
    connect(&m_timer, &QTimer::timeout, this, &CaretRest::rest);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_timer.start();
}

CaretRest::~CaretRest()
{
    wake();
}

bool CaretRest::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        // One input reaches several objects on its way (the window, then the widget); each starts the wait again.
        wake();
        m_timer.start();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretRest::rest()
{
    const int flashTime = QApplication::cursorFlashTime();
    if (resting() || flashTime <= 0)
        return; // the desktop's caret does not blink
    m_restingFlashTime = flashTime;
    QApplication::setCursorFlashTime(0); // a caret that does not blink is drawn lit
}

void CaretRest::wake()
{
    if (!m_restingFlashTime)
        return;
    const int flashTime = *m_restingFlashTime;
    m_restingFlashTime.reset();
    QApplication::setCursorFlashTime(flashTime);
}

} // namespace quorvanta
