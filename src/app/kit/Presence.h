#pragma once

#include "app/kit/Theme.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace quorvanta {

// Brings a floating widget (one placed over its parent, not held by a layout) on and off screen: it fades
// in while moving from an edge of its parent to its resting place, and leaves the same way. Without motion
// it appears and goes at once. A change of mind half-way turns the motion round from where it is.
class Presence final : public QObject
{
    Q_OBJECT
public:
    enum class Edge { none, top, bottom };

    Presence(QWidget *target, Edge edge, MotionSpec motion);

    // Hands the fade to `fade` (the opacity, 0 … 1) instead of a graphics effect on the widget: for a widget that
    // holds a graphics effect of its own below it, which an effect around it would break (Qt cannot draw an effect
    // inside another).
    void setFade(std::function<void(double opacity)> fade) { m_fadeBy = std::move(fade); }

    // Where the widget rests while present (parent coordinates); applied at once when it is not moving.
    void setRestingGeometry(const QRect &geometry);
    QRect restingGeometry() const { return m_resting; }

    // Shows or hides the widget, animated only when motionOK is true.
    void setPresent(bool present, bool motionOK);
    bool isPresent() const { return m_present; }
    bool isMoving() const;
    // 0 when away, 1 when at rest; in between while moving.
    double progress() const { return m_progress; }

Q_SIGNALS:
    // The widget has finished leaving and is hidden.
    void left();

private:
    void apply(double progress);
    void settle();

    QPointer<QWidget> m_target;
    Edge m_edge;
    MotionSpec m_motion;
    QVariantAnimation *m_animation;
    QPointer<QGraphicsOpacityEffect> m_fade;
    std::function<void(double)> m_fadeBy;
    QRect m_resting;
    bool m_present = false;
    double m_progress = 0.0;
};

} // namespace quorvanta
