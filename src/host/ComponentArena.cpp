#include "host/ComponentArena.h"

#include <new>

namespace bt {

// GCC says __SANITIZE_ADDRESS__ under AddressSanitizer, clang says
// __has_feature(address_sanitizer).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BT_ADDRESS_SANITIZER)
void* ComponentArena::Allocate(std::size_t size) { return ::operator new(size); }
void ComponentArena::Release(void* p, std::size_t) noexcept { ::operator delete(p); }
#else
namespace {
SlabPool& Components() {
    // Never destroyed: a component may be freed by a static destructor.
    static SlabPool* pool = new SlabPool();
    return *pool;
}
}  // namespace

void* ComponentArena::Allocate(std::size_t size) { return Components().Allocate(size); }
void ComponentArena::Release(void* p, std::size_t size) noexcept { Components().Release(p, size); }
#endif

}  // namespace bt
