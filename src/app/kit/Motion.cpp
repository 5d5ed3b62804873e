#include "app/kit/Motion.h"

#include <QVariantAnimation>

#include <array>
#include <utility>

namespace quorvanta::Motion {

namespace {

// A pulse's loop goes out (its first half) and back (its second half); each way follows the leg's curve, so the
// value slows into both turns. The loop's progress is mapped to the progress through its key values: out from
// the first to the middle one, back from the middle to the last.
template <int Leg>
qreal eachWay(qreal progress)
{
    static const QEasingCurve leg(static_cast<QEasingCurve::Type>(Leg));
    return progress < 0.5 ? 0.5 * leg.valueForProgress(2 * progress)
                          : 0.5 + 0.5 * leg.valueForProgress(2 * progress - 1);
}

template <int... Legs>
constexpr std::array<QEasingCurve::EasingFunction, sizeof...(Legs)> eachWayCurves(std::integer_sequence<int, Legs...>)
{
    return {&eachWay<Legs>...};
}

// One mapping for each named curve (the ones made from points or a function of their own are not pulse legs).
constexpr auto kEachWay = eachWayCurves(std::make_integer_sequence<int, QEasingCurve::BezierSpline>());

QEasingCurve eachWayCurve(QEasingCurve::Type leg)
{
    QEasingCurve curve;
    if (leg >= 0 && leg < QEasingCurve::BezierSpline)
        curve.setCustomType(kEachWay[std::size_t(leg)]);
    return curve;
}

} // namespace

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
    // A reversing pulse runs forward then back as one loop, forever, each way eased on its own (the curve set
    // on the loop as a whole would ease in going out and ease out coming back, turning sharply between).
    if (motion.repeatsReversing) {
        animation.setEasingCurve(eachWayCurve(motion.curve));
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
