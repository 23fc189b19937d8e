#include "host/FramePool.h"

#include "host/SlabPool.h"

namespace bt {

// GCC says __SANITIZE_ADDRESS__ under AddressSanitizer, clang says
// __has_feature(address_sanitizer).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BT_ADDRESS_SANITIZER)
// Under AddressSanitizer every block is a fresh allocation, so a routine
// frame used after its release is still caught.
void* FramePool::Allocate(std::size_t size) { return ::operator new(size); }
void FramePool::Release(void* p, std::size_t) noexcept { ::operator delete(p); }
void FramePool::Reserve(std::size_t) {}
#else
namespace {
SlabPool& Frames() {
    // Never destroyed: a routine may end in a static destructor.
    // One common slab for every size: routines of many kinds, few of each.
    static SlabPool* pool = new SlabPool(SlabPool::Layout::SHARED);
    return *pool;
}
}  // namespace

void* FramePool::Allocate(std::size_t size) { return Frames().Allocate(size); }
void FramePool::Release(void* p, std::size_t size) noexcept { Frames().Release(p, size); }
void FramePool::Reserve(std::size_t bytes) { Frames().Reserve(bytes); }
#endif

}  // namespace bt
