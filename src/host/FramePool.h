#pragma once
// Recycles the small blocks that timed routines need (coroutine frames and
// their shared state), so starting a routine in a steady frame allocates
// nothing once the pool has warmed up. Main thread only, like routines.

#include <cstddef>
#include <new>

namespace bt {

class FramePool {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* p, std::size_t size) noexcept;
    // Makes room for `bytes` of frames of sizes not seen yet (level start),
    // so a routine first started in the middle of play allocates nothing.
    static void Reserve(std::size_t bytes);
    static constexpr std::size_t LEVEL_RESERVE_BYTES = 64 * 1024;
};

// An allocator over FramePool, for std::allocate_shared.
template <typename T>
struct FramePoolAllocator {
    using value_type = T;
    FramePoolAllocator() = default;
    template <typename U>
    FramePoolAllocator(const FramePoolAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) { return static_cast<T*>(FramePool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FramePool::Release(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const FramePoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace bt
