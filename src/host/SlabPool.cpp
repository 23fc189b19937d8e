#include "host/SlabPool.h"

#include <algorithm>
#include <new>

namespace bt {

namespace {
constexpr std::size_t MIN_BLOCKS_PER_SLAB = 16;
}

SlabPool::~SlabPool() {
    for (void* slab : m_slabs) ::operator delete(slab);
}

void* SlabPool::Allocate(std::size_t size) {
    const std::size_t c = (size + GRAIN - 1) / GRAIN;
    if (c == 0 || c > m_classes.size()) return ::operator new(size);
    SizeClass& k = m_classes[c - 1];
    if (k.free != nullptr) {
        void* p = k.free;
        k.free = *static_cast<void**>(p);
        return p;
    }
    const std::size_t block = c * GRAIN;
    if (k.next == nullptr || static_cast<std::size_t>(k.end - k.next) < block) {
        const std::size_t bytes = std::max(SLAB_BYTES, block * MIN_BLOCKS_PER_SLAB);
        m_slabs.reserve(m_slabs.size() + 1);
        char* slab = static_cast<char*>(::operator new(bytes));
        m_slabs.push_back(slab);
        k.next = slab;
        k.end = slab + bytes;
    }
    void* p = k.next;
    k.next += block;
    return p;
}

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
