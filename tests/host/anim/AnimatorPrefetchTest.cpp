// The animation system's pass asks the components taking root motion for
// their memory a few animators ahead. A receiver that an earlier animator's
// step destroys in the same pass must not be asked (its class is gone), and
// the receivers left take the same motion as ever.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "host/Log.h"
#include "host/Scene.h"
#include "host/TestEngine.h"
#include "host/animation/AnimationLibrary.h"
#include "host/animation/AnimationSystem.h"
#include "host/animation/Animator.h"

namespace bt {
namespace {

using nlohmann::json;

struct PrefetchLog {
    int calls = 0;            // prefetch requests to live receivers
    int callsWhileGone = 0;   // to a receiver already destroyed
};

// Takes the root motion over and names what it reads. The first one can
// destroy another receiver from its step, as a game event might.
class ReachProbe : public Component, public AnimatorMovedPrefetch {
public:
    static void Reflect(Fields<ReachProbe>&) {}
    void PrefetchForAnimatorMoved() const override {
        if (log == nullptr) return;
        if (IsActiveAndEnabled()) {
            ++log->calls;
        } else {
            ++log->callsWhileGone;
        }
    }
    PrefetchLog* log = nullptr;
    ReachProbe* destroyAtStep = nullptr;
    int destroyStep = -1;
    int steps = 0;
    glm::vec3 taken{0.0f};

protected:
    void OnAnimatorMoved() override {
        ++steps;
        taken += GetComponent<Animator>()->DeltaPosition();
        if (destroyAtStep != nullptr && steps == destroyStep) {
            GetScene().DestroyImmediate(destroyAtStep);
            destroyAtStep = nullptr;
        }
    }
};

class AnimatorPrefetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<ReachProbe>("ReachProbe");
        RegisterAnimationComponents();
        Log::SetConsole(false);
        const json clips = json::parse(R"([
            {"name": "Walk", "length": 1.0, "loop": true, "rootMotion": {"velocity": [0, 0, 1.2]}}
        ])");
        const json controller = json::parse(R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "Walk"}]}]})");
        ASSERT_EQ(library.Load({{"test", "Walker", json{{"clips", clips}, {"controller", controller}}}}), "");
    }
    void TearDown() override { Log::SetConsole(true); }

    ReachProbe* Walker(int i) {
        SceneObject* o = engine.GetScene().CreateObject("Walker " + std::to_string(i));
        auto* a = o->AddComponent<Animator>();
        a->SetController(library.FindController("Walker"));
        auto* p = o->AddComponent<ReachProbe>();
        p->log = &log;
        return p;
    }

    test::TestEngine engine;
    AnimationSystem system{*engine};
    AnimationLibrary library;
    PrefetchLog log;
};

TEST_F(AnimatorPrefetchTest, AReceiverDestroyedEarlierInThePassIsNotAskedAndTheOthersMoveAsEver) {
    // Each victim lies 1 to 4 places further down the pass than the receiver
    // destroying it, at a step of its own: some of them have been asked
    // already in that pass, some would be asked after their end.
    struct Kill {
        size_t destroyer, victim;
        int step;
    };
    const std::vector<Kill> kills = {{0, 1, 3}, {2, 4, 4}, {3, 6, 5}, {5, 9, 6}, {7, 11, 7}};
    // A horde: a pass over a few animators asks only for their own memory.
    constexpr size_t COUNT = 1600;
    std::vector<ReachProbe*> probes;
    for (size_t i = 0; i < COUNT; ++i) probes.push_back(Walker(static_cast<int>(i)));
    std::vector<bool> gone(COUNT, false);
    for (const Kill& k : kills) {
        probes[k.destroyer]->destroyAtStep = probes[k.victim];
        probes[k.destroyer]->destroyStep = k.step;
        gone[k.victim] = true;
    }

    constexpr int FRAMES = 30;
    engine.Frames(FRAMES);

    EXPECT_EQ(log.callsWhileGone, 0) << "a destroyed receiver was asked to prefetch";
    EXPECT_GT(log.calls, 0) << "the pass asks live receivers ahead";
    // The survivors took every step and the same motion.
    const ReachProbe* first = probes[0];
    for (size_t i = 0; i < COUNT; ++i) {
        if (gone[i]) continue;
        EXPECT_EQ(probes[i]->steps, FRAMES) << i;
        EXPECT_EQ(probes[i]->taken, first->taken) << i;
    }
    EXPECT_NEAR(first->taken.z, 1.2f * static_cast<float>(FRAMES) * engine->Time().DeltaTime(), 1e-3f);
}

}  // namespace
}  // namespace bt
