#include "host/FramePool.h"

#include "host/SlabPool.h"

namespace bt {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every block is a fresh allocation, so a routine
// frame used after its release is still caught.
void* FramePool::Allocate(std::size_t size) { return ::operator new(size); }
void FramePool::Release(void* p, std::size_t) noexcept { ::operator delete(p); }
#else
namespace {
SlabPool& Frames() {
    // Never destroyed: a routine may end in a static destructor.
    static SlabPool* pool = new SlabPool();
    return *pool;
}
}  // namespace

void* FramePool::Allocate(std::size_t size) { return Frames().Allocate(size); }
void FramePool::Release(void* p, std::size_t size) noexcept { Frames().Release(p, size); }
#endif

}  // namespace bt
