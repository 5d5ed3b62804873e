/*
 * Eases a number between 0 and 1 after an on/off flag. set() runs the animation, whose values
 * become the progress, while jump() writes the end value directly; both report through
 * progressChanged. A tracked widget's enter and leave events are turned into set() calls by the
 * event filter.
 */
#include "app/kit/EasedState.h"

#include "app/kit/Motion.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvanta {

EasedState::EasedState(QObject *parent, MotionSpec motion)
    : QObject(parent), m_motion(motion), m_animation(new QVariantAnimation(this))
{
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        Q_EMIT progressChanged(m_progress);
    });
}

bool EasedState::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void EasedState::set(bool on)
{
    // Compared with the target, not the progress, so a repeated call does not restart an ease
    // under way.
    if (on == m_on)
        return;
    m_on = on;
    m_moved = Motion::motionOK();
    m_animation->stop();
    // Starts from where the look is now: switched off at 0.4, it eases from 0.4 to 0 without a
    // leap to 1.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    Motion::configure(*m_animation, m_motion, m_moved);
    // With no duration the animation is not started; the end value is set and reported here
    // instead.
    if (m_animation->duration() == 0) {
        m_progress = on ? 1.0 : 0.0;
        Q_EMIT progressChanged(m_progress);
        return;
    }
    m_animation->start();
}

void EasedState::jump(bool on)
{
    m_animation->stop();
    // The progress counts too: jump(true) during an ease to on, at 0.6, leaves the flag as it was
    // but must still report 1.
    const bool changed = on != m_on || m_progress != (on ? 1.0 : 0.0);
    m_on = on;
    m_moved = false;
    m_progress = on ? 1.0 : 0.0;
    if (changed)
        Q_EMIT progressChanged(m_progress);
}

void EasedState::track(QWidget *widget)
{
    m_tracked = widget;
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

bool EasedState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tracked) {
        if (event->type() == QEvent::Enter)
            set(true);
        else if (event->type() == QEvent::Leave)
            set(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvanta

#include "moc_EasedState.cpp"
