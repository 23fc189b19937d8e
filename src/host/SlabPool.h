#pragma once
// Blocks of many small sizes from large slabs, with a free list per size
// class. Main thread only.

#include <array>
#include <cstddef>
#include <vector>

namespace bt {

// Size-class slabs: sizes round up to GRAIN bytes; each class hands out
// the block freed last, or a new block from its newest slab. Sizes above
// MAX_POOLED are plain allocations. Slabs are kept until the pool goes.
//
// Two layouts: PER_CLASS gives every class slabs of its own, so blocks of one
// size made together lie together (components of one kind); SHARED carves
// every class from one common slab, so a size first needed in the middle of
// play (the frame of a routine that starts only when a zombie first strikes)
// takes room already there instead of a new slab, once Reserve has made some.
class SlabPool {
public:
    static constexpr std::size_t GRAIN = 16;  // the default new alignment
    static constexpr std::size_t MAX_POOLED = 4096;
    static constexpr std::size_t SLAB_BYTES = 256 * 1024;
    enum class Layout { PER_CLASS, SHARED };

    explicit SlabPool(Layout layout = Layout::PER_CLASS);
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    void* Allocate(std::size_t size);
    void Release(void* p, std::size_t size) noexcept;
    // SHARED layout: makes sure at least `bytes` of the common slab are free,
    // so the next allocations of new sizes need no slab (level start).
    void Reserve(std::size_t bytes);
    std::size_t SlabCount() const { return m_slabs.size(); }

private:
    struct SizeClass {
        void* free = nullptr;  // freed blocks, linked through their first word
        char* next = nullptr;  // the rest of the newest slab
        char* end = nullptr;
    };
    char* NewSlab(std::size_t bytes);
    std::array<SizeClass, MAX_POOLED / GRAIN> m_classes{};
    SizeClass m_shared;  // SHARED layout: the common slab's rest
    Layout m_layout;
    std::vector<void*> m_slabs;
};

}  // namespace bt
