#include "app/kit/Motion.h"

#include <QVariantAnimation>

namespace quorvanta::Motion {

bool motionOK()
{
    return Appearance::instance().motionOK();
}

void configure(QVariantAnimation &animation, const MotionSpec &motion, bool motionOK)
{
    animation.setEasingCurve(QEasingCurve(motion.curve));
    if (!motionOK) {
        animation.setDuration(0);
        animation.setLoopCount(1);
        return;
    }
    animation.setDuration(motion.durationMs);
    // A reversing pulse runs forward then back as one loop, forever.
    if (motion.repeatsReversing) {
        const QVariant start = animation.startValue();
        const QVariant end = animation.endValue();
        animation.setKeyValueAt(0.0, start);
        animation.setKeyValueAt(0.5, end);
        animation.setKeyValueAt(1.0, start);
        animation.setDuration(motion.durationMs * 2);
        animation.setLoopCount(-1);
    } else {
        animation.setLoopCount(1);
    }
}

} // namespace quorvanta::Motion
