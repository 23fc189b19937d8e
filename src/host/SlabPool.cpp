/*
 * Cuts small blocks from larger slabs and keeps released ones in a free list per size class for
 * reuse. Slabs are freed only in the destructor; sizes beyond the classes go straight to operator
 * new and delete.
 */
#include "host/SlabPool.h"

#include <algorithm>
#include <new>

namespace bt {

namespace {
constexpr std::size_t MIN_BLOCKS_PER_SLAB = 16;
}

SlabPool::SlabPool(Layout layout) : m_layout(layout) {
    // Room for a good many slabs, so adding one rarely moves the list.
    m_slabs.reserve(64);
}

SlabPool::~SlabPool() {
    for (void* slab : m_slabs) ::operator delete(slab);
}

char* SlabPool::NewSlab(std::size_t bytes) {
    // Growing the list before allocating means push_back cannot throw and lose the new slab.
    if (m_slabs.size() == m_slabs.capacity()) m_slabs.reserve(m_slabs.size() * 2);
    char* slab = static_cast<char*>(::operator new(bytes));
    m_slabs.push_back(slab);
    return slab;
}

void* SlabPool::Allocate(std::size_t size) {
    // Rounds up to whole grains: 1 to GRAIN bytes give class 1, GRAIN + 1 gives class 2.
    const std::size_t c = (size + GRAIN - 1) / GRAIN;
    if (c == 0 || c > m_classes.size()) return ::operator new(size);
    SizeClass& k = m_classes[c - 1];
    if (k.free != nullptr) {
        void* p = k.free;
        // A free block holds the pointer to the next one in its own first bytes.
        k.free = *static_cast<void**>(p);
        return p;
    }
    const std::size_t block = c * GRAIN;
    SizeClass& from = m_layout == Layout::SHARED ? m_shared : k;
    if (from.next == nullptr || static_cast<std::size_t>(from.end - from.next) < block) {
        const std::size_t bytes = std::max(SLAB_BYTES, block * MIN_BLOCKS_PER_SLAB);
        from.next = NewSlab(bytes);
        from.end = from.next + bytes;
    }
    void* p = from.next;
    from.next += block;
    return p;
}

// Makes room for the coming shared blocks in one slab; count their sizes after rounding to grains.
void SlabPool::Reserve(std::size_t bytes) {
    if (m_layout != Layout::SHARED) return;
    if (m_shared.next != nullptr && static_cast<std::size_t>(m_shared.end - m_shared.next) >= bytes) return;
    const std::size_t size = std::max(SLAB_BYTES, bytes);
    m_shared.next = NewSlab(size);
    m_shared.end = m_shared.next + size;
}

// The size must round to the same class as at allocation, or the block joins the wrong list.
void SlabPool::Release(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    const std::size_t c = (size + GRAIN - 1) / GRAIN;
    if (c == 0 || c > m_classes.size()) {
        ::operator delete(p);
        return;
    }
    SizeClass& k = m_classes[c - 1];
    *static_cast<void**>(p) = k.free;
    k.free = p;
}

}  // namespace bt
