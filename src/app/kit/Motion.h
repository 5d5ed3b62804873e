#pragma once

#include "app/kit/Theme.h"

class QVariantAnimation;

namespace quorvanta {

// The motion rule: every animation runs only while the desktop allows motion.
namespace Motion {

// Whether views may animate now (the process-wide appearance's motion switch).
bool motionOK();

// Sets up `animation` with `motion`. Without motion the animation jumps straight to its end value
// (duration 0, no repeat), so a change still happens but nothing moves.
void configure(QVariantAnimation &animation, const MotionSpec &motion, bool motionOK);

} // namespace Motion

} // namespace quorvanta
