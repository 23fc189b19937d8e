#pragma once
// Storage for components: blocks of one size come from the same slabs, so
// the components of one kind made together (a pool of enemies) lie side by
// side in memory and a system walking them touches few cache lines and pages.
// Freed blocks are reused by the next component of that size. Main thread
// only, like the scene. Under AddressSanitizer every component is a plain
// allocation, so use after destruction is still caught.

#include <cstddef>

#include "host/SlabPool.h"

namespace bt {

class ComponentArena {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* p, std::size_t size) noexcept;
};

}  // namespace bt
