// The application's allocator is mimalloc, linked in place of the C library's. Memory its heap no longer uses goes
// back to the system as soon as it is freed (a decommit): the memory a closed chart, a replaced overview or a
// decoded reply let go of leaves the resident size without a call of ours. Its page reset stays off: with the
// decommit at once it took back no more memory, and handing back every emptied page one by one cost the busier
// pages CPU at rest.
#include <mimalloc.h>

namespace {

[[maybe_unused]] const bool s_decommitAtOnce = [] {
    // Freed memory is decommitted at once rather than after a delay: a delayed decommit is carried out only when
    // the heap is next busy, so a page left at rest would keep what it freed last resident until it is used again.
    mi_option_set(mi_option_decommit_delay, 0);
    mi_option_set(mi_option_segment_decommit_delay, 0);
    return true;
}();

} // namespace
