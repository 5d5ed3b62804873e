// The application's allocator is mimalloc, linked in place of the C library's. A page of its heap whose blocks are
// all freed goes back to the system as it empties (a reset): the memory a closed chart, a replaced overview or a
// decoded reply let go of leaves the resident size without a call of ours.
#include <mimalloc.h>

namespace {

[[maybe_unused]] const bool s_pagesReset = [] {
    mi_option_enable(mi_option_page_reset);
    return true;
}();

} // namespace
