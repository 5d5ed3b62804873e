#pragma once

// Memory the C allocator frees stays with the process until it is handed back to the system: after a burst of
// large, short-lived allocations (a big reply decoded, a page built) the resident size would keep the peak.
// A trim hands the free pages back once things have been quiet for a moment: one trim on the main thread, a few
// seconds after the last request, never on a timer of its own.

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace quorvanta::HeapTrim {

inline constexpr int quietMs = 3000;
// The quiet time a read repeated every few seconds asks for: longer than the slowest period of any (the overview's
// 30 s while the market is closed, the news wire's 30 s), so that while it repeats, the memory each round takes and
// frees is kept for the next one, and handed back once the repeating has paused. A trim of a large heap costs far
// more than the read itself (every page handed back, and faulted in again at the next round).
inline constexpr std::chrono::milliseconds pollQuiet{60000};

// Sets the C allocator up for a long-running desktop process; call first thing in main, before any thread starts.
// One arena for every thread: a decoder thread's own arena would keep the values it made for the main thread,
// and the free pages between them, apart from the main arena, where a trim cannot reach the free space at its
// top. Blocks of 128 KB and more (reply bodies, parse buffers, big lists) are mapped on their own and go back to
// the system when freed, instead of raising the allocator's thresholds to the largest reply seen so far.
// Up to 4 MB free at the heap's top waits for the next trim instead of going back at every free.
void configureAllocator();

// Asks for a trim; callable from any thread. Requests within the quiet time make one trim, and a key, button or
// wheel pressed meanwhile moves it on by the quiet time too. Does nothing without an application object.
void soon();
// The same after at least `quiet` of quiet: a read polled every few seconds asks with a longer quiet time than
// its period, so its memory, taken again at the next poll, is not handed back (and faulted in again) between.
void soon(std::chrono::milliseconds quiet);
// After something large is let go (a sheet with a long series closed): a trim after the usual quiet time, also when
// a polled read asked for a longer one; the polled reads' requests don't move it on meanwhile (input still does).
void soonAfterRelease();

// What a trim could hand back: the allocator's free space (handed back before or not) and the process's resident
// size.
struct Footprint
{
    quint64 freeBytes = 0;
    quint64 residentBytes = 0;
};

// A trim hands every free run of pages back again, each with a system call that waits for every processor running
// one of the program's threads: after a page of twenty thousand holdings, a hundred milliseconds and more of the
// main thread. It is worth that only when this much was freed, or taken in, since the last one.
inline constexpr quint64 worthTrimmingBytes = 4 * 1024 * 1024;
bool worthTrimming(const Footprint &now, const std::optional<Footprint> &afterLast);

// Runs `release` on the main thread before each trim, so that memory kept for reuse goes back too.
void beforeTrim(void (*release)());

// How many times the timer came to a trim, worth it or not (for tests).
quint64 trimsRun();

} // namespace quorvanta::HeapTrim
