// A frame of steady play allocates nothing: while a rotating banner and a
// counting-down video are on screen, the network's delivery step takes no
// memory. The test binary counts the global allocations made while the
// delivery bracket is open.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host/ads/AdTestScene.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Every plain form goes through malloc and free, so they pair among
// themselves; the aligned forms stay the library's own.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace bt {
namespace {

// Counts allocations while the network delivers (between the brackets).
class CountingBracket : public EngineSystem {
public:
    explicit CountingBracket(bool on) : m_on(on) {}
    void DeliverBackgroundWork(float) override { g_counting.store(m_on); }

private:
    bool m_on;
};

TEST(AdAllocationTest, SteadyFramesWithAdsOnScreenAllocateNothingInTheNetwork) {
    adsdk::LocalAdNetworkOptions o;
    o.videoSeconds = 20.0f;
    test::AdTestScene t(o);
    // The services slot in order: open, start counting, network, stop, shut.
    CountingBracket start(true), stop(false);
    t.s.e->RemoveSystem(&t.shut);
    t.s.e->AddSystem(&start, SystemSlot::SERVICES);
    t.s.e->RemoveSystem(t.net.get());
    t.s.e->AddSystem(t.net.get(), SystemSlot::SERVICES);
    t.s.e->AddSystem(&stop, SystemSlot::SERVICES);
    t.s.e->AddSystem(&t.shut, SystemSlot::SERVICES);

    auto banner = t.LoadTemplate(adsdk::AdKind::BANNER);
    auto video = t.LoadVideo();
    ASSERT_TRUE(banner && video);
    banner->SetSlideIntervalTime(250);
    t.ShowBanner(banner);
    video->ShowRewardVideoAd();
    t.Frame(5);  // on screen
    ASSERT_TRUE(t.Shown("AdBannerStrip") && t.Shown("AdSkipButton"));

    g_allocations.store(0);
    t.Frame(300);  // five seconds: the countdown and the banner line change many times
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_TRUE(t.net->VideoShowing());

    t.s.e->RemoveSystem(&start);
    t.s.e->RemoveSystem(&stop);
    g_counting.store(false);
}

}  // namespace
}  // namespace bt
