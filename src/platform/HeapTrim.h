#pragma once

// Memory the C allocator frees stays with the process until it is handed back to the system: after a burst of
// large, short-lived allocations (a big reply decoded, a page built) the resident size would keep the peak.
// A trim hands the free pages back once things have been quiet for a moment: one trim on the main thread, a few
// seconds after the last request, never on a timer of its own.

#include <QtGlobal>

namespace quorvanta::HeapTrim {

inline constexpr int quietMs = 3000;

// Asks for a trim; callable from any thread. Requests within the quiet time make one trim. Does nothing without
// an application object.
void soon();

// How many trims have run (for tests).
quint64 trimsRun();

} // namespace quorvanta::HeapTrim
