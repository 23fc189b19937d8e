#pragma once
// Blocks of many small sizes from large slabs, with a free list per size
// class. Main thread only.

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

}  // namespace bt
