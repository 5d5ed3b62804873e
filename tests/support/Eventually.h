#pragma once

#include <QTest>

namespace quorvanta::test {

// How long a test lets something it waits for take before it calls the test hung. A wait ends as soon as what it
// waits for is there, so a passing test never waits this long; the bound is only reached when what was awaited
// never comes. A loaded machine (two busy processors, sanitizers) can take many seconds over what a quiet one
// takes, so no wait for something that must happen is bounded tighter than this.
inline constexpr int kHungAfterMs = 90'000;

// Waits until `condition` holds, running the event loop; false only when it still does not hold after
// kHungAfterMs. For what must happen; a check that something does not happen waits its own short time.
template<class Condition>
[[nodiscard]] bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, kHungAfterMs);
}

} // namespace quorvanta::test
