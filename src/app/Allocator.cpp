// The application's allocator is mimalloc, linked in place of the C library's. A page of its heap whose blocks are
// all freed goes back to the system as it empties (a reset), and the memory of emptied segments at once (a
// decommit): the memory a closed chart, a replaced overview or a decoded reply let go of leaves the resident size
// without a call of ours.
#include <mimalloc.h>

namespace {

[[maybe_unused]] const bool s_pagesReset = [] {
    mi_option_enable(mi_option_page_reset);
    // Freed memory is decommitted at once rather than after a delay: a delayed decommit is carried out only when
    // the heap is next busy, so a page left at rest would keep what it freed last resident until it is used again.
    mi_option_set(mi_option_decommit_delay, 0);
    mi_option_set(mi_option_segment_decommit_delay, 0);
    return true;
}();

} // namespace
