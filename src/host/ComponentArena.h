#pragma once
// Storage for components: blocks of one size come from the same slabs, so
// the components of one kind made together (a pool of enemies) lie side by
// side in memory and a system walking them touches few cache lines and pages.
// Freed blocks are reused by the next component of that size. Main thread
// only, like the scene. Under AddressSanitizer every component is a plain
// allocation, so use after destruction is still caught.

#include <array>
#include <cstddef>
#include <vector>

namespace bt {

// Size-class slabs: sizes round up to GRAIN bytes; each class hands out
// blocks from its newest slab, or the block freed last. Sizes above
// MAX_POOLED are plain allocations. Slabs are kept until the pool goes.
class SlabPool {
public:
    static constexpr std::size_t GRAIN = 16;  // the default new alignment
    static constexpr std::size_t MAX_POOLED = 4096;
    static constexpr std::size_t SLAB_BYTES = 256 * 1024;

    SlabPool() = default;
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    void* Allocate(std::size_t size);
    void Release(void* p, std::size_t size) noexcept;
    std::size_t SlabCount() const { return m_slabs.size(); }

private:
    struct SizeClass {
        void* free = nullptr;  // freed blocks, linked through their first word
        char* next = nullptr;  // the rest of the newest slab
        char* end = nullptr;
    };
    std::array<SizeClass, MAX_POOLED / GRAIN> m_classes{};
    std::vector<void*> m_slabs;
};

class ComponentArena {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* p, std::size_t size) noexcept;
};

}  // namespace bt
