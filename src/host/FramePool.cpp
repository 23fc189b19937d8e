#include "host/FramePool.h"

#include <array>
#include <vector>

namespace bt {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every block is a fresh allocation, so a routine
// frame used after its release is still caught.
void* FramePool::Allocate(std::size_t size) { return ::operator new(size); }
void FramePool::Release(void* p, std::size_t) noexcept { ::operator delete(p); }
#else
namespace {

constexpr std::size_t GRANULE = 64;
constexpr std::size_t CLASSES = 32;  // blocks up to 2 KiB are pooled

struct Pool {
    std::array<std::vector<void*>, CLASSES> free;
    ~Pool() {
        for (auto& list : free) {
            for (void* p : list) ::operator delete(p);
        }
    }
};

Pool& Instance() {
    static Pool pool;
    return pool;
}

std::size_t ClassOf(std::size_t size) { return (size + GRANULE - 1) / GRANULE; }

}  // namespace

void* FramePool::Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > CLASSES) return ::operator new(size);
    auto& list = Instance().free[c - 1];
    if (!list.empty()) {
        void* p = list.back();
        list.pop_back();
        return p;
    }
    return ::operator new(c * GRANULE);
}

void FramePool::Release(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > CLASSES) {
        ::operator delete(p);
        return;
    }
    auto& list = Instance().free[c - 1];
    try {
        list.push_back(p);
    } catch (...) {
        ::operator delete(p);
    }
}
#endif

}  // namespace bt
