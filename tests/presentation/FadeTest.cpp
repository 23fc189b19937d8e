// Obstruction fading, for both faders: timing with the default settings,
// per-object options, children, the missing camera, materials, the single
// instance, turning round mid-fade, markers going with their objects, and
// steady frames that allocate nothing.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/Engine.h"
#include "host/HostComponents.h"
#include "host/Layers.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/TestEngine.h"
#include "host/particles/ParticleSystem.h"
#include "host/render/Camera.h"
#include "host/render/MeshRenderer.h"
#include "host/world/PhysicsSystem.h"
#include "host/world/WorldSetup.h"
#include "presentation/FadeManager.h"
#include "presentation/FadeObjectOptions.h"
#include "presentation/FadeObstructionsManager.h"
#include "presentation/FadeToMe.h"
#include "presentation/FadeToMe1.h"
#include "presentation/NotifyFadeSystem.h"
#include "presentation/PresentationComponents.h"

// Sanitizer builds can hook every allocation; elsewhere the allocation test skips.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace bt {
namespace {

constexpr glm::vec3 CAMERA_IN_LINE{0, 20, -10};
constexpr glm::vec3 CAMERA_CLEAR{40, 20, -10};  // its line to the origin passes far from the building
constexpr glm::vec3 BUILDING_AT{0, 10, -5};     // halfway between CAMERA_IN_LINE and the origin

// The registering component of each fader.
template <typename Fader>
struct RegistererOf;
template <>
struct RegistererOf<FadeManager> {
    using Type = FadeToMe1;
};
template <>
struct RegistererOf<FadeObstructionsManager> {
    using Type = FadeToMe;
};

// An engine with physics, a camera, a fader and a player registered with it.
template <typename Fader>
class FadeWorld {
public:
    FadeWorld() {
        EngineOptions o;
        o.headless = true;
        o.seed = 1;
        o.dataDir = dir.Path() / "data";
        o.configDir = dir.Path() / "config";
        o.assetDir = std::filesystem::path(BT_SOURCE_DIR) / "data";
        engine = std::make_unique<Engine>(o);
        RegisterHostComponents();
        RegisterPresentationComponents();
        error = CreateWorldSystems(*engine, world);
        cameraObject = Scene().CreateObject("Main Camera");
        cameraObject->GetTransform().SetPosition(CAMERA_IN_LINE);
        camera = cameraObject->AddComponent<Camera>();
        fader = AddFader();
        player = Scene().CreateObject("Player");
        player->AddComponent<typename RegistererOf<Fader>::Type>();
    }

    bt::Scene& Scene() { return engine->GetScene(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }

    Fader* AddFader(bool withCamera = true) {
        auto* f = Scene().CreateObject("Fader")->template AddComponent<Fader>();
        if (withCamera) f->Camera = camera;
        return f;
    }

    // A static box with a renderer on the layer the level's buildings use.
    SceneObject* AddBuilding(glm::vec3 at = BUILDING_AT, glm::vec3 size = glm::vec3(4.0f),
                             glm::vec4 color = glm::vec4(1.0f)) {
        SceneObject* o = Scene().CreateObject("Building");
        o->SetLayer(Layers::NameToLayer("Obstruction"));
        o->SetActive(false);
        auto* c = o->AddComponent<Collider>();
        c->size = size;
        c->isStatic = true;
        o->AddComponent<MeshRenderer>()->SetColor(color);
        o->GetTransform().SetPosition(at);
        o->SetActive(true);
        return o;
    }

    const FadeObject* Entry(const SceneObject* o) const {
        for (const FadeObject& x : fader->HiddenObjects) {
            if (x.Object == o) return &x;
        }
        return nullptr;
    }

    test::TempDir dir;
    std::unique_ptr<Engine> engine;
    WorldSystems world;
    std::string error;
    SceneObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    Fader* fader = nullptr;
    SceneObject* player = nullptr;
};

float Alpha(const SceneObject* o) {
    return o->GetComponent<MeshRenderer>()->Color().a;
}
// The component's own enabled flag (MeshRenderer::Enabled lists the drawn ones).
bool RendererOn(const SceneObject* o) {
    return static_cast<const Component*>(o->GetComponent<MeshRenderer>())->Enabled();
}

int Markers(const SceneObject* o) {
    int n = 0;
    for (const auto& c : o->Components()) n += dynamic_cast<NotifyFadeSystem*>(c.get()) != nullptr ? 1 : 0;
    return n;
}

template <typename Fader>
class FadeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(World().error, ""); }
    FadeWorld<Fader>& World() { return *m_world; }
    // One engine at a time: the old world goes before the new one is made.
    FadeWorld<Fader>& Fresh() {
        m_world.reset();
        m_world = std::make_unique<FadeWorld<Fader>>();
        return *m_world;
    }

private:
    std::unique_ptr<FadeWorld<Fader>> m_world = std::make_unique<FadeWorld<Fader>>();
};

using Faders = ::testing::Types<FadeManager, FadeObstructionsManager>;
TYPED_TEST_SUITE(FadeTest, Faders);

TYPED_TEST(FadeTest, DefaultsFadeDownInNineTenthsBackInNineTenthsAndReleaseOneFrameLater) {
    auto& w = this->World();
    SceneObject* b = w.AddBuilding();
    w.Frames(53);  // 1/60 s per frame: 53 frames are not yet 0.9 s
    ASSERT_NE(w.Entry(b), nullptr);
    EXPECT_GT(Alpha(b), 0.11f);
    w.Frames(1);
    EXPECT_NEAR(Alpha(b), 0.1f, 1e-4f);
    w.Frames(30);  // held at the final opacity while in the way
    EXPECT_FLOAT_EQ(Alpha(b), 0.1f);
    EXPECT_TRUE(RendererOn(b));
    EXPECT_EQ(NotifyFadeSystem::Find(*b, TypeParam::VARIANT) != nullptr, true);

    w.cameraObject->GetTransform().SetPosition(CAMERA_CLEAR);
    int frames = 0;
    while (Alpha(b) < 1.0f && frames < 60) {
        w.Frames(1);
        ++frames;
        ASSERT_NE(w.Entry(b), nullptr) << "released before it was opaque, after " << frames << " frames";
    }
    EXPECT_GE(frames, 54);
    EXPECT_LE(frames, 55);  // 0.9 s, give or take the rounding of 1/60
    EXPECT_EQ(Markers(b), 1);
    w.Frames(1);
    EXPECT_EQ(w.Entry(b), nullptr);
    EXPECT_EQ(Markers(b), 0);
    EXPECT_FLOAT_EQ(Alpha(b), 1.0f);
    // The player keeps its own marker: it stays registered.
    EXPECT_EQ(w.fader->ShouldBeVisibleObjects.size(), 1u);
    EXPECT_EQ(Markers(w.player), 1);
}

TYPED_TEST(FadeTest, FinalOpacityOverrideOfOneExemptsAndOfZeroHidesTheRendererUntilTheFadeIn) {
    struct Case {
        float finalAlpha;
        bool fades;
    };
    for (const Case c : {Case{1.0f, false}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.finalAlpha);
        auto& w = this->Fresh();
        SceneObject* b = w.AddBuilding();
        auto* options = b->AddComponent<FadeObjectOptions>();
        options->OverrideFinalAlpha = true;
        options->FinalAlpha = c.finalAlpha;
        options->OverrideFadeOutSeconds = true;
        options->FadeOutSeconds = 0.5f;
        w.Frames(29);  // 0.48 s of a 0.5 s fade
        if (!c.fades) {
            w.Frames(60);
            EXPECT_EQ(w.Entry(b), nullptr);
            EXPECT_EQ(Markers(b), 0);
            EXPECT_FLOAT_EQ(Alpha(b), 1.0f);
            continue;
        }
        EXPECT_GT(Alpha(b), 0.0f);
        EXPECT_TRUE(RendererOn(b));
        w.Frames(2);
        EXPECT_FLOAT_EQ(Alpha(b), 0.0f);
        EXPECT_FALSE(RendererOn(b));
        w.Frames(10);
        EXPECT_FALSE(RendererOn(b));
        ASSERT_NE(w.Entry(b), nullptr);  // still in the way though not drawn

        w.cameraObject->GetTransform().SetPosition(CAMERA_CLEAR);
        w.Frames(1);
        EXPECT_TRUE(RendererOn(b));
        EXPECT_NEAR(Alpha(b), 1.0f / 60.0f, 1e-5f);  // the fader's own fade-in time
    }
}

TYPED_TEST(FadeTest, DirectChildrenWithRenderersFadeWithTheHitObjectGrandchildrenDoNot) {
    auto& w = this->World();
    SceneObject* b = w.AddBuilding();
    // Far from the line of sight: only their parent is hit.
    SceneObject* sign = w.Scene().CreateObject("Sign", &b->GetTransform());
    sign->GetTransform().SetPosition({30, 0, 30});
    sign->AddComponent<MeshRenderer>();
    SceneObject* bare = w.Scene().CreateObject("Bare", &b->GetTransform());
    bare->GetTransform().SetPosition({30, 0, 30});
    SceneObject* lamp = w.Scene().CreateObject("Lamp", &sign->GetTransform());
    lamp->GetTransform().SetPosition({30, 0, 30});
    lamp->AddComponent<MeshRenderer>();
    SceneObject* underBare = w.Scene().CreateObject("Under bare", &bare->GetTransform());
    underBare->AddComponent<MeshRenderer>();

    w.Frames(30);
    EXPECT_LT(Alpha(b), 0.6f);
    EXPECT_FLOAT_EQ(Alpha(sign), Alpha(b));
    EXPECT_EQ(Markers(sign), 1);
    EXPECT_FLOAT_EQ(Alpha(lamp), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(underBare), 1.0f);
    EXPECT_EQ(w.Entry(lamp), nullptr);
    EXPECT_EQ(w.Entry(bare), nullptr);
    EXPECT_EQ(w.fader->HiddenObjects.size(), 2u);
    // The hit object and its child are listed once each frame, in that order.
    ASSERT_EQ(w.fader->objectsInWay.size(), 2u);
    EXPECT_TRUE(w.fader->objectsInWay[0] == b);
    EXPECT_TRUE(w.fader->objectsInWay[1] == sign);
}

TYPED_TEST(FadeTest, MissingCameraIsLoggedOnceAndAgainOnlyAfterOneWasSetAndRemoved) {
    auto& w = this->World();
    SceneObject* b = w.AddBuilding();
    w.fader->Camera.Reset();
    const std::string line = "You need to set the camera for Fade Obstructing Objects to work";
    LogCapture log;
    w.Frames(5);
    EXPECT_EQ(log.Count(line), 1);
    EXPECT_TRUE(w.fader->loggedCameraError);
    EXPECT_FLOAT_EQ(Alpha(b), 1.0f);  // nothing fades without a camera

    w.fader->Camera = w.camera;
    w.Frames(3);
    EXPECT_EQ(log.Count(line), 1);
    EXPECT_LT(Alpha(b), 1.0f);
    // Destroying the camera counts as removing it.
    w.Scene().Destroy(w.camera);
    w.Frames(5);
    EXPECT_EQ(log.Count(line), 2);
}

TYPED_TEST(FadeTest, MaterialsWhileFadingAndAfterTheRestore) {
    auto& w = this->World();
    const glm::vec4 own{0.2f, 0.4f, 0.6f, 1.0f};
    const glm::vec4 standard{0.9f, 0.8f, 0.7f, 1.0f};
    const glm::vec4 transparent{1.0f, 0.0f, 0.0f, 1.0f};
    w.fader->m_standardMaterial = standard;
    w.fader->m_transparentMaterial = transparent;
    SceneObject* b = w.AddBuilding(BUILDING_AT, glm::vec3(4.0f), own);
    const MeshRenderer* r = b->GetComponent<MeshRenderer>();

    w.Frames(10);
    const glm::vec3 whileFading = TypeParam::SWAPS_MATERIALS ? glm::vec3(transparent) : glm::vec3(own);
    EXPECT_EQ(glm::vec3(r->Color()), whileFading);
    EXPECT_LT(r->Color().a, 1.0f);

    w.cameraObject->GetTransform().SetPosition(CAMERA_CLEAR);
    w.Frames(30);
    ASSERT_EQ(w.Entry(b), nullptr);
    EXPECT_EQ(r->Color(), TypeParam::SWAPS_MATERIALS ? standard : own);
}

TYPED_TEST(FadeTest, ASecondFaderLogsOnlyOneAndIsIgnoredByTheRegisteringComponents) {
    auto& w = this->World();
    LogCapture log;
    TypeParam* second = w.AddFader();
    EXPECT_EQ(log.Count("There should be only one FadeObstructingObjects component in your scene"), 1);
    EXPECT_TRUE(TypeParam::instance == w.fader);
    SceneObject* b = w.AddBuilding();
    SceneObject* other = w.Scene().CreateObject("Other");
    other->AddComponent<typename RegistererOf<TypeParam>::Type>();
    w.Frames(10);
    EXPECT_EQ(w.fader->ShouldBeVisibleObjects.size(), 2u);
    EXPECT_TRUE(second->ShouldBeVisibleObjects.empty());
    EXPECT_TRUE(second->HiddenObjects.empty());  // it runs, on its own empty list
    EXPECT_NE(w.Entry(b), nullptr);
    // The other variant's fader is a scene-wide instance of its own.
    using Other =
        std::conditional_t<std::is_same_v<TypeParam, FadeManager>, FadeObstructionsManager, FadeManager>;
    EXPECT_FALSE(static_cast<bool>(Other::instance));
}

TYPED_TEST(FadeTest, AnObjectBackInTheWayWhileFadingBackTurnsRoundFromItsOpacity) {
    auto& w = this->World();
    SceneObject* b = w.AddBuilding();
    w.Frames(30);
    const float down = Alpha(b);
    EXPECT_NEAR(down, 0.5f, 1e-3f);
    w.cameraObject->GetTransform().SetPosition(CAMERA_CLEAR);
    w.Frames(12);
    const float up = Alpha(b);
    EXPECT_NEAR(up, 0.7f, 1e-3f);
    w.cameraObject->GetTransform().SetPosition(CAMERA_IN_LINE);
    w.Frames(1);
    EXPECT_NEAR(Alpha(b), up - 1.0f / 60.0f, 1e-5f);
    EXPECT_EQ(w.fader->HiddenObjects.size(), 1u);
    EXPECT_EQ(Markers(b), 1);
}

TYPED_TEST(FadeTest, MarkersGoingWithTheirObjectsLeaveNoEntries) {
    auto& w = this->World();
    SceneObject* b = w.AddBuilding();
    SceneObject* b2 = w.AddBuilding(BUILDING_AT + glm::vec3(0, 3, -1.5f), glm::vec3(1.0f));
    w.Frames(20);
    ASSERT_EQ(w.fader->HiddenObjects.size(), 2u);
    w.Scene().Destroy(b);
    w.Frames(1);
    ASSERT_EQ(w.fader->HiddenObjects.size(), 1u);
    EXPECT_NE(w.Entry(b2), nullptr);
    w.Scene().Destroy(w.player);
    w.Frames(1);
    EXPECT_TRUE(w.fader->ShouldBeVisibleObjects.empty());
    w.Frames(70);  // nothing is in the way of anyone now: b2 fades back and is let go
    EXPECT_TRUE(w.fader->HiddenObjects.empty());
    EXPECT_FLOAT_EQ(Alpha(b2), 1.0f);
}

TYPED_TEST(FadeTest, ParticleEffectsInTheWay) {
    auto& w = this->World();
    SceneObject* b = w.AddBuilding();
    b->AddComponent<ParticleSystem>()->Stop(true);
    w.Frames(10);
    if (TypeParam::SKIPS_PARTICLE_SYSTEMS) {
        EXPECT_EQ(w.Entry(b), nullptr);
        EXPECT_FLOAT_EQ(Alpha(b), 1.0f);
    } else {
        EXPECT_NE(w.Entry(b), nullptr);
        EXPECT_LT(Alpha(b), 1.0f);
    }
}

TYPED_TEST(FadeTest, StepTraceLinesAreDebugLinesOfTheObstructionsFaderOnly) {
    auto& w = this->World();
    w.AddBuilding();
    struct Counts {
        int change = 0, unchange = 0, notDebug = 0;
    } counts;
    const int sink = Log::AddSink([&counts](LogLevel level, std::string_view line) {
        if (line != "change" && line != "unchange") return;
        (line == "change" ? counts.change : counts.unchange)++;
        if (level != LogLevel::DEBUG) ++counts.notDebug;
    });
    w.Frames(5);  // in the way: one look-up a frame, found at once
    const Counts inWay = counts;
    w.cameraObject->GetTransform().SetPosition(CAMERA_CLEAR);
    w.Frames(3);  // clear: nothing to look through, not found
    Log::RemoveSink(sink);
    if (TypeParam::LOGS_STEPS) {
        EXPECT_EQ(inWay.change, 5);
        EXPECT_EQ(inWay.unchange, 0);
        EXPECT_EQ(counts.change, 5);
        EXPECT_EQ(counts.unchange, 3);
    } else {
        EXPECT_EQ(counts.change + counts.unchange, 0);
    }
    EXPECT_EQ(counts.notDebug, 0);
}

// Both faders in one scene, each fading the same building: letting it go
// from one takes off that fader's marker only, so the other still brings
// the building back to full opacity. The quicker fader is the one whose
// marker came second.
TEST(FadeBothVariants, EachFaderTakesOffOnlyItsOwnMarker) {
    FadeWorld<FadeManager> w;
    ASSERT_EQ(w.error, "");
    auto* quick = w.Scene().CreateObject("Second fader")->AddComponent<FadeObstructionsManager>();
    quick->Camera = w.camera;
    quick->FadeInSeconds = 0.1f;
    w.player->AddComponent<FadeToMe>();
    SceneObject* b = w.AddBuilding();
    w.Frames(60);
    ASSERT_NE(w.Entry(b), nullptr);
    ASSERT_EQ(quick->HiddenObjects.size(), 1u);
    EXPECT_EQ(Markers(b), 2);

    w.cameraObject->GetTransform().SetPosition(CAMERA_CLEAR);
    w.Frames(10);  // the quick fader has let it go, the other is still fading it back
    EXPECT_TRUE(quick->HiddenObjects.empty());
    ASSERT_NE(w.Entry(b), nullptr);
    EXPECT_NE(NotifyFadeSystem::Find(*b, FadeVariant::FADE_MANAGER), nullptr);
    EXPECT_EQ(NotifyFadeSystem::Find(*b, FadeVariant::FADE_OBSTRUCTIONS_MANAGER), nullptr);
    w.Frames(60);
    EXPECT_TRUE(w.fader->HiddenObjects.empty());
    EXPECT_FLOAT_EQ(Alpha(b), 1.0f);
    EXPECT_EQ(Markers(b), 0);
    EXPECT_EQ(Markers(w.player), 2);
}

std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
void CountAllocation(const volatile void*, size_t) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void*) {}

TYPED_TEST(FadeTest, SteadyFramesAllocateNothing) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) GTEST_SKIP() << "needs a sanitizer build";
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    auto& w = this->World();
    Log::SetDebugConsole(false);
    w.AddBuilding();
    w.AddBuilding(BUILDING_AT + glm::vec3(0, 3, -1.5f), glm::vec3(1.0f));
    w.Frames(120);  // both held at the final opacity
    ASSERT_EQ(w.fader->HiddenObjects.size(), 2u);
    g_allocations = 0;
    g_counting = true;
    w.Frames(60);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace bt
