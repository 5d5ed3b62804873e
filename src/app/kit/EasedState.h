#pragma once

#include "app/kit/Theme.h"

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace quorvanta {

// A two-way state (hovered, chosen, on) whose look eases between off and on: progress() runs from 0 to 1 with
// the given animation where motion is allowed, and jumps otherwise. Views paint from progress(); tracking a
// widget makes the pointer entering and leaving it switch the state.
class EasedState final : public QObject
{
    Q_OBJECT
public:
    explicit EasedState(QObject *parent, MotionSpec motion = Theme::quick());

    bool isOn() const { return m_on; }
    // 0 (off) … 1 (on).
    double progress() const { return m_progress; }
    bool isRunning() const;
    // Whether the last change was allowed to move (motion was on then).
    bool moved() const { return m_moved; }

    // Switches the state, eased when motion is allowed now.
    void set(bool on);
    // Switches the state at once (a change the user did not make, a first value).
    void jump(bool on);
    // The pointer over `widget` turns the state on, leaving it turns it off.
    void track(QWidget *widget);

Q_SIGNALS:
    void progressChanged(double progress);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MotionSpec m_motion;
    QVariantAnimation *m_animation;
    QWidget *m_tracked = nullptr;
    bool m_on = false;
    bool m_moved = false;
    double m_progress = 0;
};

} // namespace quorvanta
