// The program's heap is mimalloc's: it is linked ahead of the C library, so
// every malloc in the process, Bullet's and Detour's included, goes to it.
// Its segments are asked for on 2 MiB pages. A horde spreads each enemy over
// a dozen objects (scene object, components, physics body, broadphase leaf,
// agent); on 4 KiB pages walking them every frame costs a page-table walk for
// most of them, on large pages the working set stays within the TLB's reach.

#include <mimalloc.h>

namespace {

// Runs before the program's own static objects. mimalloc has read its
// options by then (libraries allocate first), so the first segment stays on
// small pages and every later one is on large pages.
__attribute__((constructor(101))) void UseLargePages() {
    mi_option_enable(mi_option_large_os_pages);
}

}  // namespace
