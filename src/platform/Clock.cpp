/*
 * Hands out one shared system clock, constructed on first use.
 */
#include "platform/Clock.h"

namespace quorvanta {

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}

} // namespace quorvanta
