/*
 * Drives a widget's position and opacity from one progress number, 0 away and 1 at rest.
 * setPresent() picks the direction and starts the animation, whose values go through apply(); its
 * end, or a change without motion, goes through settle(), which fixes the final state and hides a
 * widget that has left. The target is held weakly, and the methods that touch it check that it
 * still exists.
 */
#include "app/kit/Presence.h"

#include "app/kit/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QSignalBlocker>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace quorvanta {

Presence::Presence(QWidget *target, Edge edge, MotionSpec motion)
    : QObject(target), m_target(target), m_edge(edge), m_motion(motion), m_animation(new QVariantAnimation(this))
{
    m_resting = target->geometry();
    target->hide();
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, &Presence::settle);
}

bool Presence::isMoving() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void Presence::setRestingGeometry(const QRect &geometry)
{
    m_resting = geometry;
    if (!isMoving() && m_target)
        apply(m_progress);
}

void Presence::setPresent(bool present, bool motionOK)
{
    if (!m_target)
        return;
    const bool turning = isMoving();
    // A repeated request neither restarts a motion already heading there nor emits left() again
    // for a widget that is away.
    if (present == m_present && (turning || m_progress == (present ? 1.0 : 0.0)))
        return;
    m_present = present;
    // Stopping part way emits no finished(), so settle() does not run for the direction given up.
    m_animation->stop();
    const double target = present ? 1.0 : 0.0;
    if (present && m_target->isHidden()) {
        m_target->show();
        m_target->raise();
    }
    if (!motionOK) {
        apply(target);
        settle();
        return;
    }
    if (!m_fade && !m_fadeBy) {
        m_fade = new QGraphicsOpacityEffect(m_target);
        m_target->setGraphicsEffect(m_fade);
    }
    const double from = m_progress;
    {
        // Setting the values makes the animation report a value of its own; the widget stays where it is.
        const QSignalBlocker quiet(m_animation);
        m_animation->setStartValue(from);
        m_animation->setEndValue(target);
        // Sets the spec's full duration, which the next step shortens: with 200 ms, turning back
        // to 0 at progress 0.25 takes 50 ms. At least 1 ms remains.
        Motion::configure(*m_animation, m_motion, true);
        // A turn half-way takes only the part of the time that is left.
        m_animation->setDuration(std::max(1, int(m_motion.durationMs * std::abs(target - from))));
    }
    // The blocked signals reported no start value, so the widget and a newly made effect, whose
    // own default is not `from`, are set here before the first tick.
    apply(from);
    m_animation->start();
}

void Presence::apply(double progress)
{
    m_progress = progress;
    if (!m_target)
        return;
    QRect at = m_resting;
    const int parentHeight = m_target->parentWidget() ? m_target->parentWidget()->height() : at.bottom();
    switch (m_edge) {
    case Edge::none: break;
    // Resting at y 10 with height 40, bottom() is 49, so progress 0 shifts it up by 50 and its
    // last pixel row lies at -1, just outside the parent.
    case Edge::top: at.translate(0, -int((1.0 - progress) * (m_resting.bottom() + 1))); break;
    // In a parent 600 high, a widget resting at y 540 starts 60 lower, with its top at the
    // parent's lower edge.
    case Edge::bottom: at.translate(0, int((1.0 - progress) * std::max(0, parentHeight - m_resting.top()))); break;
    }
    m_target->setGeometry(at);
    if (m_fade)
        m_fade->setOpacity(progress);
    if (m_fadeBy)
        m_fadeBy(progress);
}

void Presence::settle()
{
    if (!m_target)
        return;
    // At rest the widget draws directly again, without the fade's off-screen pass.
    if (m_fade) {
        // The widget owns its effect, so this deletes it; the next animated change makes a new
        // one.
        m_target->setGraphicsEffect(nullptr);
        m_fade = nullptr;
    }
    apply(m_present ? 1.0 : 0.0);
    if (m_present)
        return;
    // left() comes last, so a listener finds the widget hidden and progress() at 0.
    m_target->hide();
    Q_EMIT left();
}

} // namespace quorvanta

#include "moc_Presence.cpp"
